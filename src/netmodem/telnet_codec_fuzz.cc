// libFuzzer target for the telnet codec: arbitrary network reads and board
// writes, split as the input says, must neither crash nor break the codec's
// promises (no LF or NUL reaches the board, board data survives the trip).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "netmodem/telnet_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netmodem::TelnetCodec codec;
  codec.Start();
  std::size_t at = 0;
  while (at < size) {
    const uint8_t control = data[at++];
    const std::size_t length = std::min<std::size_t>((control & 0x3f) + 1, size - at);
    const std::string chunk(reinterpret_cast<const char*>(data + at), length);
    at += length;
    if (control & 0x80) {
      codec.FromBoard(chunk);
      // What the board sends reads back unchanged at a telnet peer, line
      // ends and NUL aside (those the peer folds into Enter).
      const std::string wire = codec.TakeNetwork();
      if (chunk.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) {
        netmodem::TelnetCodec peer;
        peer.FromNetwork(wire);
        if (peer.TakeData() != chunk) std::abort();
      }
    } else {
      codec.FromNetwork(chunk);
      const std::string keys = codec.TakeData();
      if (keys.size() > chunk.size()) std::abort();
      if (keys.find_first_of(std::string("\n\0", 2)) != std::string::npos) std::abort();
      codec.TakeNetwork();
    }
  }
  return 0;
}
