#include "store/record_fields.h"

#include <algorithm>
#include <cstring>

#include "text/text.h"

namespace store {

void PutInt16(unsigned char* at, std::int16_t value) {
  const auto v = static_cast<std::uint16_t>(value);
  at[0] = static_cast<unsigned char>(v & 0xFF);
  at[1] = static_cast<unsigned char>(v >> 8);
}

void PutInt32(unsigned char* at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

std::int16_t GetInt16(const unsigned char* at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
}

std::int32_t GetInt32(const unsigned char* at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
  return static_cast<std::int32_t>(v);
}

void PutFlag(unsigned char* at, bool value) { PutInt16(at, value ? -1 : 0); }

bool GetFlag(const unsigned char* at) { return GetInt16(at) != 0; }

void PutText(unsigned char* at, int width, std::string_view text) {
  std::memset(at, ' ', static_cast<std::size_t>(width));
  std::memcpy(at, text.data(), std::min(text.size(), static_cast<std::size_t>(width)));
}

std::string GetText(const unsigned char* at, int width) {
  return text::RightTrim(
      std::string_view(reinterpret_cast<const char*>(at), static_cast<std::size_t>(width)));
}

}  // namespace store
