#include "netmodem/charset_probe.h"

#include <cctype>

namespace netmodem {

namespace {

constexpr std::size_t kLongestReport = 16;  // ESC [ 999 ; 999 R and some

// A report "ESC [ row ; column R" at the front of `text`: its length, 0 when
// `text` is no report, -1 when it may be one cut short.
int ReportAt(std::string_view text, int& row, int& column) {
  if (text.size() < 2) return text.empty() || text[0] != '\x1b' ? 0 : -1;
  if (text[0] != '\x1b' || text[1] != '[') return 0;
  int values[2] = {0, 0};
  int index = 0;
  for (std::size_t i = 2; i < text.size() && i < kLongestReport; ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      values[index] = values[index] * 10 + (c - '0');
    } else if (c == ';' && index == 0) {
      index = 1;
    } else if (c == 'R' && index == 1) {
      row = values[0];
      column = values[1];
      return static_cast<int>(i + 1);
    } else {
      return 0;
    }
  }
  return text.size() < kLongestReport ? -1 : 0;
}

}  // namespace

void CharsetProbe::Feed(std::string_view bytes) {
  std::string text = partial_;
  text += bytes;
  partial_.clear();
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t escape = rest.find('\x1b');
    if (escape == std::string_view::npos) break;
    rest.remove_prefix(escape);
    int row = 0, column = 0;
    const int length = ReportAt(rest, row, column);
    if (length < 0) {
      partial_ = std::string(rest);
      break;
    }
    if (length == 0) {
      rest.remove_prefix(1);
      continue;
    }
    rows_.push_back(row);
    columns_.push_back(column);
    rest.remove_prefix(static_cast<std::size_t>(length));
  }
}

std::optional<platform::Charset> CharsetProbe::Result() const {
  if (!Answered() || rows_[0] != rows_[1]) return std::nullopt;
  const int moved = columns_[1] - columns_[0];
  if (moved == 1) return platform::Charset::kUtf8;
  if (moved == 2) return platform::Charset::kCp437;
  return std::nullopt;
}

}  // namespace netmodem
