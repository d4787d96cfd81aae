// The field codecs of the board's fixed-length records: little-endian 16- and
// 32-bit integers, blank-padded texts, and 16-bit flags (-1 true, 0 false).
// A record's codec writes each field at its offset with these; nothing is
// ever copied as a struct.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace store {

void PutInt16(unsigned char* at, std::int16_t value);
void PutInt32(unsigned char* at, std::int32_t value);
std::int16_t GetInt16(const unsigned char* at);
std::int32_t GetInt32(const unsigned char* at);
// A flag as the board stores it: -1 for true, 0 for false; any other value
// reads as true.
void PutFlag(unsigned char* at, bool value);
bool GetFlag(const unsigned char* at);
// The text cut to `width` and padded with blanks.
void PutText(unsigned char* at, int width, std::string_view text);
// The field's text with trailing blanks removed.
std::string GetText(const unsigned char* at, int width);

}  // namespace store
