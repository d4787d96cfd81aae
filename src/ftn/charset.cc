#include "ftn/charset.h"

#include <array>
#include <cctype>

#include "platform/charset.h"
#include "platform/cp437.h"

namespace ftn {

namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Code points of 0x80-0x9F in Windows-1252; 0 where it has none.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code points of 0x80-0xFF in code page 850.
constexpr std::array<char16_t, 128> kCp850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// The code point a byte of an 8-bit set stands for; 0 for none.
char32_t CodePoint(unsigned char c, MessageCharset charset) {
  if (c < 0x80) return c;
  switch (charset) {
    case MessageCharset::kLatin1:
      return c < 0xA0 ? 0 : c;
    case MessageCharset::kLatin9:
      switch (c) {
        case 0xA4:
          return 0x20AC;
        case 0xA6:
          return 0x0160;
        case 0xA8:
          return 0x0161;
        case 0xB4:
          return 0x017D;
        case 0xB8:
          return 0x017E;
        case 0xBC:
          return 0x0152;
        case 0xBD:
          return 0x0153;
        case 0xBE:
          return 0x0178;
        default:
          return c < 0xA0 ? 0 : c;
      }
    case MessageCharset::kCp1252:
      return c < 0xA0 ? kCp1252High[c - 0x80] : c;
    case MessageCharset::kCp850:
      return kCp850High[c - 0x80];
    default:
      return 0;
  }
}

}  // namespace

DeclaredCharset ParseCharsetName(std::string_view value) {
  DeclaredCharset declared;
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  const std::size_t blank = value.find(' ');
  declared.name = Upper(value.substr(0, blank));
  if (blank != std::string_view::npos) {
    std::string_view level = value.substr(blank + 1);
    while (!level.empty() && level.front() == ' ') level.remove_prefix(1);
    if (level.size() == 1 && std::isdigit(static_cast<unsigned char>(level[0])))
      declared.level = level[0] - '0';
  }
  const std::string& n = declared.name;
  // IBMPC is the old name of the PC's own set.
  if (n == "CP437" || n == "IBMPC") {
    declared.charset = MessageCharset::kCp437;
  } else if (n == "ASCII" || n == "US-ASCII") {
    declared.charset = MessageCharset::kAscii;
  } else if (n == "LATIN-1" || n == "ISO-8859-1" || n == "ISO8859-1") {
    declared.charset = MessageCharset::kLatin1;
  } else if (n == "LATIN-9" || n == "ISO-8859-15" || n == "ISO8859-15") {
    declared.charset = MessageCharset::kLatin9;
  } else if (n == "CP1252") {
    declared.charset = MessageCharset::kCp1252;
  } else if (n == "CP850") {
    declared.charset = MessageCharset::kCp850;
  } else if (n == "CP865") {
    declared.charset = MessageCharset::kCp865;
  } else if (n == "UTF-8" || n == "UTF8") {
    declared.charset = MessageCharset::kUtf8;
  } else {
    declared.charset = MessageCharset::kUnknown;
  }
  return declared;
}

DeclaredCharset CharsetOf(const std::vector<Kludge>& kludges) {
  for (const Kludge& k : kludges) {
    const std::string tag = Upper(k.Tag());
    if (tag == "CHRS" || tag == "CHARSET") return ParseCharsetName(k.Value());
  }
  return DeclaredCharset{};
}

Converted ToCp437(std::string_view text, MessageCharset charset) {
  Converted out;
  switch (charset) {
    case MessageCharset::kCp437:
    case MessageCharset::kAscii:
      out.text = std::string(text);
      return out;
    case MessageCharset::kUnknown:
      out.text = std::string(text);
      out.unknown = true;
      return out;
    case MessageCharset::kUtf8: {
      platform::CharsetDecoder decoder(platform::Charset::kUtf8, kReplacement);
      decoder.Decode(text, out.text);
      decoder.Finish(out.text);
      out.replaced = decoder.replaced();
      return out;
    }
    case MessageCharset::kCp865:
      // CP437 but for three codes: o and O with a stroke, and the currency sign.
      out.text.reserve(text.size());
      for (unsigned char c : text) {
        if (c == 0x9B || c == 0x9D || c == 0xAF) {
          out.text += kReplacement;
          ++out.replaced;
        } else {
          out.text += static_cast<char>(c);
        }
      }
      return out;
    default:
      break;
  }
  out.text.reserve(text.size());
  for (unsigned char c : text) {
    const char32_t code_point = CodePoint(c, charset);
    const std::optional<unsigned char> code =
        code_point == 0 && c != 0 ? std::nullopt : platform::Utf8ToCp437(code_point);
    if (code) {
      out.text += static_cast<char>(*code);
    } else {
      out.text += kReplacement;
      ++out.replaced;
    }
  }
  return out;
}

Kludge Cp437Kludge() { return Kludge::Make("CHRS", "CP437 2"); }

}  // namespace ftn
