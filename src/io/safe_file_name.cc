#include "io/safe_file_name.h"

#include <array>

#include "text/text.h"

namespace io {

namespace {

// DOS device names: a file of that name would open the device instead.
constexpr std::array<std::string_view, 16> kDeviceNames = {
    "AUX",  "CLOCK$", "COM1", "COM2", "COM3", "COM4", "CON", "CONS",
    "KYBD", "LPT1",   "LPT2", "LPT3", "LPT4", "NUL",  "PRN", "SCRN"};

constexpr std::string_view kBadInDirectory = " *+,/;<=>?[]|";
constexpr std::string_view kBadInFileName = " *+,/:;<=>?[\\]|";
constexpr std::string_view kBadInBaseName = " *+,./:;<=>?[\\]|";

bool IsDevice(std::string_view base) {
  const std::string upper = text::Upper(base);
  for (std::string_view device : kDeviceNames) {
    if (upper == device) return true;
  }
  return false;
}

}  // namespace

void SafeFileName(std::string& text, std::string_view mode) {
  const bool directory = mode == "\\";
  const bool with_extension = mode == ".";

  if (directory && (text.empty() || text.back() != '\\')) text += '\\';

  std::string_view base = text;
  if (with_extension) base = base.substr(0, base.find('.'));
  if (!text.empty() && IsDevice(base)) text[0] = '+';

  // Each position is judged by the character it held when the scan reached
  // it (so a "+" put there for an overflowing "." stays a "+"), while the
  // tests on the rest of the text see what earlier positions became.
  const std::string_view bad = directory        ? kBadInDirectory
                               : with_extension ? kBadInFileName
                                                : kBadInBaseName;
  int dots = 0;
  const std::size_t length = text.size();
  for (std::size_t i = 1; i <= length; ++i) {
    const char c = text[i - 1];
    const auto code = static_cast<unsigned char>(c);
    bool is_bad = bad.find(c) != std::string_view::npos;
    if (directory && c == '\\' && i < length && text[i] == '\\') is_bad = true;
    if (with_extension && c == '.') {
      ++dots;
      // Only one extension, a base of at most 8 and an extension of at most 3.
      if (dots >= 2 || i > 9 || length - i > 3) text[i - 1] = '+';
    }
    if (code < 33 || code > 126 || c == '"') is_bad = true;
    if (is_bad) text[i - 1] = 'X';
    if (with_extension) {
      const bool has_dot = text.find('.') != std::string::npos;
      // "+" where the name overflows 8.3. DOS refused to open such a name;
      // on this host it is merely an odd name, but it still cannot reach
      // outside the directory the board meant.
      if ((i > 8 && !has_dot) || i > 12) text[i - 1] = '+';
    }
  }
}

}  // namespace io
