// libFuzzer target for the packet reader: any bytes, read whole and in the
// small pieces a slow source gives, must neither crash nor break the
// reader's promises (every field within its length, a cut text marked, the
// same result however the bytes arrive, and the sound messages written
// again read back as themselves).
// Also built with: ftn/address.cc
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ftn/packet.h"

namespace {

constexpr std::size_t kMaxText = 200;  // small, so that cutting is reached

class Trickle : public ftn::ByteSource {
 public:
  explicit Trickle(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(unsigned char* out, std::size_t size) override {
    const std::size_t n = std::min({size, bytes_.size(), std::size_t{1} + turn_++ % 7});
    std::memcpy(out, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t turn_ = 0;
};

bool Same(const ftn::PackedMessage& a, const ftn::PackedMessage& b) {
  return a.orig_net == b.orig_net && a.orig_node == b.orig_node && a.dest_net == b.dest_net &&
         a.dest_node == b.dest_node && a.attributes == b.attributes && a.cost == b.cost &&
         a.date_time == b.date_time && a.to == b.to && a.from == b.from && a.subject == b.subject &&
         a.text == b.text && a.text_cut == b.text_cut && a.text_size == b.text_size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Most inputs would fail at the header or the first message type: give
  // half of them a sound header and a message type word at each 0xFF.
  std::string bytes(input);
  if (size > 0 && data[0] % 2 == 0) {
    ftn::PacketHeader header;
    header.origin = {2, 200, 100, static_cast<std::uint16_t>(data[0]), ""};
    bytes = ftn::EncodePacketHeader(header) + std::string("\x02\x00", 2);
    for (char c : input.substr(1))
      bytes += c == '\xff' ? std::string("\x02\x00", 2) : std::string(1, c);
  }
  const ftn::ReadResult whole = ftn::ReadPacket(bytes, kMaxText);
  for (const ftn::PackedMessage& m : whole.messages) {
    if (m.to.size() > 35 || m.from.size() > 35 || m.subject.size() > 71 || m.date_time.size() > 19)
      std::abort();
    if (m.text.size() > kMaxText || m.text_cut != (m.text_size > kMaxText)) std::abort();
    if (!m.text_cut && m.text.size() != m.text_size) std::abort();
  }
  if (!whole.header_ok && whole.error.empty()) std::abort();

  Trickle trickle(bytes);
  ftn::PacketReader reader(trickle, kMaxText);
  ftn::PacketHeader header;
  if (reader.ReadHeader(&header) != whole.header_ok) std::abort();
  std::size_t count = 0;
  ftn::PackedMessage m;
  while (whole.header_ok && reader.ReadMessage(&m) == ftn::PacketReader::Next::kMessage) {
    if (count >= whole.messages.size() || !Same(m, whole.messages[count])) std::abort();
    ++count;
  }
  if (count != whole.messages.size() || reader.error() != whole.error) std::abort();

  // What was sound, written again, reads back whole and the same.
  if (whole.header_ok) {
    std::string again = ftn::EncodePacketHeader(whole.header);
    for (const ftn::PackedMessage& sound : whole.messages) {
      if (!ftn::AppendPackedMessage(again, sound)) std::abort();
    }
    again += ftn::kPacketTerminator;
    const ftn::ReadResult back = ftn::ReadPacket(again, kMaxText);
    if (!back.error.empty() || back.messages.size() != whole.messages.size()) std::abort();
    for (std::size_t i = 0; i < back.messages.size(); ++i) {
      ftn::PackedMessage expected = whole.messages[i];
      expected.text_cut = false;
      expected.text_size = expected.text.size();
      if (!Same(back.messages[i], expected)) std::abort();
    }
  }
  return 0;
}
