#include "platform/cp437.h"

#include <array>

namespace platform {

namespace {

// Glyph by code, as the PC's character generator draws it.
constexpr std::array<std::string_view, 256> kGlyphs = {
    " ", "☺", "☻",  "♥", "♦",  "♣", "♠", "•",
    "◘", "○", "◙",  "♂", "♀",  "♪", "♫", "☼",  // 0-15
    "►", "◄", "↕",  "‼", "¶",  "§", "▬", "↨",
    "↑", "↓", "→",  "←", "∟",  "↔", "▲", "▼",  // 16-31
    " ", "!", "\"", "#", "$",  "%", "&", "'",
    "(", ")", "*",  "+", ",",  "-", ".", "/",  // 32-47
    "0", "1", "2",  "3", "4",  "5", "6", "7",
    "8", "9", ":",  ";", "<",  "=", ">", "?",  // 48-63
    "@", "A", "B",  "C", "D",  "E", "F", "G",
    "H", "I", "J",  "K", "L",  "M", "N", "O",  // 64-79
    "P", "Q", "R",  "S", "T",  "U", "V", "W",
    "X", "Y", "Z",  "[", "\\", "]", "^", "_",  // 80-95
    "`", "a", "b",  "c", "d",  "e", "f", "g",
    "h", "i", "j",  "k", "l",  "m", "n", "o",  // 96-111
    "p", "q", "r",  "s", "t",  "u", "v", "w",
    "x", "y", "z",  "{", "|",  "}", "~", "⌂",  // 112-127
    "Ç", "ü", "é",  "â", "ä",  "à", "å", "ç",
    "ê", "ë", "è",  "ï", "î",  "ì", "Ä", "Å",  // 128-143
    "É", "æ", "Æ",  "ô", "ö",  "ò", "û", "ù",
    "ÿ", "Ö", "Ü",  "¢", "£",  "¥", "₧", "ƒ",  // 144-159
    "á", "í", "ó",  "ú", "ñ",  "Ñ", "ª", "º",
    "¿", "⌐", "¬",  "½", "¼",  "¡", "«", "»",  // 160-175
    "░", "▒", "▓",  "│", "┤",  "╡", "╢", "╖",
    "╕", "╣", "║",  "╗", "╝",  "╜", "╛", "┐",  // 176-191
    "└", "┴", "┬",  "├", "─",  "┼", "╞", "╟",
    "╚", "╔", "╩",  "╦", "╠",  "═", "╬", "╧",  // 192-207
    "╨", "╤", "╥",  "╙", "╘",  "╒", "╓", "╫",
    "╪", "┘", "┌",  "█", "▄",  "▌", "▐", "▀",  // 208-223
    "α", "ß", "Γ",  "π", "Σ",  "σ", "µ", "τ",
    "Φ", "Θ", "Ω",  "δ", "∞",  "φ", "ε", "∩",  // 224-239
    "≡", "±", "≥",  "≤", "⌠",  "⌡", "÷", "≈",
    "°", "∙", "·",  "√", "ⁿ",  "²", "■", "\u00a0",  // 240-255
};

// Code points that another spelling of a CP437 glyph may arrive as.
struct Alias {
  char32_t code_point;
  unsigned char code;
};
constexpr Alias kAliases[] = {
    {0x03B2, 225},  // Greek beta: the PC draws 225 as beta and sharp s alike
    {0x03BC, 230},  // Greek mu for the micro sign
    {0x2126, 234},  // ohm sign for omega
    {0x2205, 237},  // empty set for phi
    {0x2208, 238},  // element of for epsilon
};

char32_t DecodeGlyph(std::string_view utf8) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  if (utf8.size() == 1) return byte(0);
  if (utf8.size() == 2) return (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
  return (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
}

}  // namespace

std::string_view Cp437Glyph(unsigned char code) { return kGlyphs[code]; }

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (unsigned char c : text) out += kGlyphs[c];
  return out;
}

std::optional<unsigned char> Utf8ToCp437(char32_t code_point) {
  if (code_point < 128) return static_cast<unsigned char>(code_point);
  for (int code = 0; code < 256; ++code) {
    const std::string_view glyph = kGlyphs[code];
    if (glyph.size() > 1 && DecodeGlyph(glyph) == code_point)
      return static_cast<unsigned char>(code);
  }
  for (const Alias& alias : kAliases) {
    if (alias.code_point == code_point) return alias.code;
  }
  return std::nullopt;
}

}  // namespace platform
