// libFuzzer target for the caller's character set: board bytes and typed
// bytes, split as the input says, must neither crash nor break the promises
// (a UTF-8 caller only ever gets valid UTF-8, a split changes nothing, the
// board gets no more bytes than were typed, and board text comes back as
// itself when the caller's terminal sends its glyphs back).
// Also built with: platform/cp437.cc
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/charset.h"

namespace {

bool ValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80   ? 1
                               : c < 0xC2 ? 0
                               : c < 0xE0 ? 2
                               : c < 0xF0 ? 3
                               : c < 0xF5 ? 4
                                          : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

bool ActsOrEscapes(unsigned char c) { return c == 7 || c == 8 || c == 10 || c == 13 || c == 27; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::Charset;
  const std::string input(reinterpret_cast<const char*>(data), size);

  // Out: the whole input at once and in the pieces the input's bytes cut.
  platform::CharsetEncoder whole(Charset::kUtf8);
  const std::string sent = whole.Encode(input);
  if (!ValidUtf8(sent)) std::abort();
  platform::CharsetEncoder pieces(Charset::kUtf8);
  std::string sent_in_pieces;
  platform::CharsetDecoder typed(Charset::kUtf8);
  std::string board;
  std::size_t at = 0;
  while (at < size) {
    const std::size_t length = std::min<std::size_t>(data[at] % 17 + 1, size - at);
    pieces.Encode(std::string_view(input).substr(at, length), sent_in_pieces);
    typed.Decode(std::string_view(input).substr(at, length), board);
    at += length;
  }
  if (sent_in_pieces != sent) std::abort();

  // In: never more bytes than typed, and a split changes nothing.
  const std::string board_whole = platform::CharsetDecoder(Charset::kUtf8).Decode(input);
  if (board_whole.size() > size || board != board_whole) std::abort();

  // Text without controls that act comes back as itself.
  std::string text;
  for (unsigned char c : input) {
    if (!ActsOrEscapes(c) && c != 0 && c != 255) text += static_cast<char>(c);
  }
  platform::CharsetEncoder out(Charset::kUtf8);
  if (platform::CharsetDecoder(Charset::kUtf8).Decode(out.Encode(text)) != text) std::abort();
  return 0;
}
