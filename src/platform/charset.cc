#include "platform/charset.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr unsigned char kEsc = 27;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// vt100 to vt299 with any suffix: vt100, vt102, vt220-8bit.
bool IsVt100To299(std::string_view type) {
  return type.size() >= 5 && type.substr(0, 2) == "vt" && (type[2] == '1' || type[2] == '2') &&
         std::isdigit(static_cast<unsigned char>(type[3])) &&
         std::isdigit(static_cast<unsigned char>(type[4])) &&
         (type.size() == 5 || !std::isdigit(static_cast<unsigned char>(type[5])));
}

char32_t CodePointOf(std::string_view utf8) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  if (utf8.size() == 1) return byte(0);
  if (utf8.size() == 2) return (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
  return (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
}

// The board byte of a typed character. The console's glyphs are looked up
// in a table sorted by code point; any other character asks the code page
// (another spelling of a glyph, or none).
std::optional<unsigned char> BoardByte(char32_t code_point) {
  using Entry = std::pair<char32_t, unsigned char>;
  static const std::array<Entry, 256> kByCodePoint = [] {
    std::array<Entry, 256> table{};
    for (int code = 0; code < 256; ++code) {
      table[code] = {CodePointOf(Cp437Glyph(static_cast<unsigned char>(code))),
                     static_cast<unsigned char>(code)};
    }
    std::sort(table.begin(), table.end());
    return table;
  }();
  if (code_point < 0x80) return static_cast<unsigned char>(code_point);
  // Above ASCII every glyph belongs to one code only.
  const auto found =
      std::lower_bound(kByCodePoint.begin(), kByCodePoint.end(), Entry{code_point, 0});
  if (found != kByCodePoint.end() && found->first == code_point) return found->second;
  return Utf8ToCp437(code_point);
}

}  // namespace

std::optional<CharsetSetting> ParseCharsetSetting(std::string_view value) {
  const std::string v = Lower(Trimmed(value));
  if (v == "auto") return CharsetSetting::kAuto;
  if (v == "cp437") return CharsetSetting::kCp437;
  if (v == "utf-8" || v == "utf8") return CharsetSetting::kUtf8;
  return std::nullopt;
}

Charset CharsetOfTerminal(std::string_view terminal_type) {
  const std::string type = Lower(Trimmed(terminal_type));
  // The BBS terminals first: they draw CP437 whatever else their name says.
  for (std::string_view bbs : {"ansi", "ansi-bbs", "pcansi", "scoansi"}) {
    if (type == bbs) return Charset::kCp437;
  }
  if (StartsWith(type, "syncterm")) return Charset::kCp437;
  for (std::string_view family : {"xterm", "screen", "tmux", "rxvt"}) {
    if (StartsWith(type, family)) return Charset::kUtf8;
  }
  if (type == "linux" || IsVt100To299(type) || EndsWith(type, "-256color")) return Charset::kUtf8;
  return Charset::kCp437;
}

bool TerminalTypeDecides(std::string_view terminal_type) {
  const std::string type = Lower(Trimmed(terminal_type));
  return StartsWith(type, "syncterm") || CharsetOfTerminal(type) == Charset::kUtf8;
}

Charset ChooseCharset(CharsetSetting setting, std::string_view terminal_type) {
  switch (setting) {
    case CharsetSetting::kCp437:
      return Charset::kCp437;
    case CharsetSetting::kUtf8:
      return Charset::kUtf8;
    case CharsetSetting::kAuto:
      break;
  }
  return CharsetOfTerminal(terminal_type);
}

void CharsetEncoder::Encode(std::string_view board_bytes, std::string& out) {
  if (charset_ == Charset::kCp437) {
    out += board_bytes;
    return;
  }
  out.reserve(out.size() + board_bytes.size() * 2);
  // Printable ASCII and the controls that act as controls are themselves in
  // UTF-8: in text they go in runs, not byte by byte.
  const auto plain = [](unsigned char c) {
    return (c >= 0x20 && c <= 0x7E) || c == 7 || c == 8 || c == 10 || c == 13;
  };
  for (std::size_t at = 0; at < board_bytes.size(); ++at) {
    if (state_ == State::kText) {
      std::size_t end = at;
      while (end < board_bytes.size() && plain(static_cast<unsigned char>(board_bytes[end]))) ++end;
      if (end > at) {
        out.append(board_bytes.data() + at, end - at);
        at = end - 1;
        continue;
      }
    }
    const unsigned char c = static_cast<unsigned char>(board_bytes[at]);
    switch (state_) {
      case State::kEscape:
        if (c >= 0x20 && c <= 0x7E) {
          out += static_cast<char>(c);
          state_ = c == '[' ? State::kSequence : State::kText;
          continue;
        }
        break;  // not a sequence after all: the byte is text
      case State::kSequence:
        if (c >= 0x20 && c <= 0x7E) {
          out += static_cast<char>(c);
          if (c >= 0x40) state_ = State::kText;  // the final byte
          continue;
        }
        break;  // a broken sequence ends; the byte is text
      case State::kText:
        break;
    }
    state_ = State::kText;
    if (c == kEsc) {
      out += static_cast<char>(c);
      state_ = State::kEscape;
    } else if (c == 7 || c == 8 || c == 10 || c == 13) {
      out += static_cast<char>(c);
    } else {
      out += Cp437Glyph(c);
    }
  }
}

std::string CharsetEncoder::Encode(std::string_view board_bytes) {
  std::string out;
  Encode(board_bytes, out);
  return out;
}

void CharsetDecoder::Lead(unsigned char c, std::string& out) {
  left_ = 0;
  low_ = 0x80;
  high_ = 0xBF;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c >= 0xC2 && c <= 0xDF) {
    code_point_ = c & 0x1F;
    left_ = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    code_point_ = c & 0x0F;
    left_ = 2;
    if (c == 0xE0) low_ = 0xA0;   // below: an overlong form
    if (c == 0xED) high_ = 0x9F;  // above: a surrogate
  } else if (c >= 0xF0 && c <= 0xF4) {
    code_point_ = c & 0x07;
    left_ = 3;
    if (c == 0xF0) low_ = 0x90;   // below: an overlong form
    if (c == 0xF4) high_ = 0x8F;  // above: beyond U+10FFFF
  } else {
    Replace(out);  // a stray continuation byte, C0, C1, F5-FF
  }
}

void CharsetDecoder::Replace(std::string& out) {
  if (replacement_ < 0) return;
  out += static_cast<char>(replacement_);
  ++replaced_;
}

void CharsetDecoder::Finish(std::string& out) {
  if (left_ > 0) Replace(out);
  left_ = 0;
}

void CharsetDecoder::Decode(std::string_view caller_bytes, std::string& out) {
  if (charset_ == Charset::kCp437) {
    out += caller_bytes;
    return;
  }
  for (unsigned char c : caller_bytes) {
    if (left_ == 0) {
      Lead(c, out);
      continue;
    }
    if (c < low_ || c > high_) {
      // The character is cut short: what was read of it is dropped (or
      // replaced) and this byte starts afresh.
      Replace(out);
      Lead(c, out);
      continue;
    }
    low_ = 0x80;
    high_ = 0xBF;
    code_point_ = (code_point_ << 6) | (c & 0x3F);
    if (--left_ == 0) {
      if (const std::optional<unsigned char> code = BoardByte(code_point_)) {
        out += static_cast<char>(*code);
      } else {
        Replace(out);
      }
    }
  }
}

std::string CharsetDecoder::Decode(std::string_view caller_bytes) {
  std::string out;
  Decode(caller_bytes, out);
  return out;
}

}  // namespace platform
