// The PC character set of the board (code page 437) and UTF-8: how board text
// looks on a UTF-8 terminal, and which board character a typed glyph stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The glyph of one CP437 code as UTF-8. Every code has a glyph, the control
// codes 1-31 and 127 included (22 is "▬", 127 is "⌂"); 0 shows as a blank.
std::string_view Cp437Glyph(unsigned char code);

// Each byte of the text as its glyph. Callers that want BEL, BS, LF or CR to
// act as controls handle those bytes before translating.
std::string Cp437ToUtf8(std::string_view text);

// The CP437 code for a Unicode code point typed on a UTF-8 terminal: ASCII
// and the control codes stand for themselves, other code points for the code
// whose glyph they are; nullopt when CP437 has no such character.
std::optional<unsigned char> Utf8ToCp437(char32_t code_point);

}  // namespace platform
