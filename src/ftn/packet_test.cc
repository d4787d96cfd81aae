#include "ftn/packet.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ftn {
namespace {

// Bytes from hex pairs ("64 00 07 00"), blanks ignored.
std::string Hex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    i += 2;
  }
  return bytes;
}

// A header from point 2:200/100.5 to 2:201/7, field by field.
const std::string kPointHeader =
    Hex("64 00  07 00"                 // origNode 100, destNode 7
        " eb 07  00 00  02 00"         // 2027, January (0), the 2nd
        " 0b 00  14 00  1b 00"         // 11:20:27
        " 00 00  02 00"                // baud, packet type 2
        " ff ff  c9 00"                // origNet -1 (a point), destNet 201
        " 34 01"                       // product code low, revision major
        " 53 45 43 52 45 54 00 00"     // "SECRET"
        " 02 00  02 00"                // qorigZone, qdestZone
        " c8 00  00 01"                // auxNet 200, capability word byte-swapped
        " 12 07  01 00"                // product code high, revision minor, capability word
        " 02 00  02 00  05 00  00 00"  // zones, points
        " 78 56 34 12");               // product data

PacketHeader PointHeader() {
  PacketHeader h;
  h.origin = {2, 200, 100, 5, ""};
  h.destination = {2, 201, 7, 0, ""};
  h.created = {2027, 1, 2, 11, 20, 27};
  h.product_code = 0x1234;
  h.revision_major = 1;
  h.revision_minor = 7;
  h.password = "SECRET";
  h.product_data = 0x12345678;
  return h;
}

const std::string kMessage =
    Hex("02 00  64 00  07 00  c8 00  c9 00"  // type 2, origNode, destNode, origNet, destNet
        " 01 01  00 00") +                   // private and local, cost 0
    std::string("02 Jan 27  11:20:27\0", 20) +
    std::string("Bob Receiver\0Ann Sender\0Hello\0", 30) +
    "\x01MSGID: 2:200/100.5 0000002a\rHi Bob\r" + std::string(1, '\0');

PackedMessage Message() {
  PackedMessage m;
  m.orig_node = 100;
  m.dest_node = 7;
  m.orig_net = 200;
  m.dest_net = 201;
  m.attributes = kAttributePrivate | kAttributeLocal;
  m.date_time = "02 Jan 27  11:20:27";
  m.to = "Bob Receiver";
  m.from = "Ann Sender";
  m.subject = "Hello";
  m.text = "\x01MSGID: 2:200/100.5 0000002a\rHi Bob\r";
  return m;
}

void ExpectSame(const PackedMessage& a, const PackedMessage& b) {
  EXPECT_EQ(a.orig_net, b.orig_net);
  EXPECT_EQ(a.orig_node, b.orig_node);
  EXPECT_EQ(a.dest_net, b.dest_net);
  EXPECT_EQ(a.dest_node, b.dest_node);
  EXPECT_EQ(a.attributes, b.attributes);
  EXPECT_EQ(a.cost, b.cost);
  EXPECT_EQ(a.date_time, b.date_time);
  EXPECT_EQ(a.to, b.to);
  EXPECT_EQ(a.from, b.from);
  EXPECT_EQ(a.subject, b.subject);
  EXPECT_EQ(a.text, b.text);
}

std::string Packet(const std::vector<PackedMessage>& messages) {
  std::string bytes = EncodePacketHeader(PointHeader());
  for (const PackedMessage& m : messages) EXPECT_TRUE(AppendPackedMessage(bytes, m));
  return bytes + std::string(kPacketTerminator);
}

TEST(FtnPacketTest, WritesTheLayoutByteForByte) {
  EXPECT_EQ(EncodePacketHeader(PointHeader()), kPointHeader);
  std::string out;
  ASSERT_TRUE(AppendPackedMessage(out, Message()));
  EXPECT_EQ(out, kMessage);
  // A node writes its net plainly and leaves auxNet 0.
  PacketHeader node = PointHeader();
  node.origin.point = 0;
  const std::string bytes = EncodePacketHeader(node);
  EXPECT_EQ(bytes.substr(20, 2), Hex("c8 00"));
  EXPECT_EQ(bytes.substr(38, 2), Hex("00 00"));
}

TEST(FtnPacketTest, ReadsBackWhatItWrites) {
  const ReadResult read =
      ReadPacket(kPointHeader + kMessage + kMessage + std::string(kPacketTerminator));
  ASSERT_TRUE(read.header_ok);
  EXPECT_EQ(read.error, "");
  const PacketHeader& h = read.header;
  EXPECT_EQ(h.kind, PacketKind::kType2Plus);
  EXPECT_EQ(h.origin, (Address{2, 200, 100, 5, ""}));
  EXPECT_EQ(h.destination, (Address{2, 201, 7, 0, ""}));
  EXPECT_EQ(h.created.year, 2027);
  EXPECT_EQ(h.created.month, 1);
  EXPECT_EQ(h.created.second, 27);
  EXPECT_EQ(h.product_code, 0x1234);
  EXPECT_EQ(h.revision_minor, 7);
  EXPECT_EQ(h.password, "SECRET");
  EXPECT_EQ(h.product_data, 0x12345678u);
  ASSERT_EQ(read.messages.size(), 2u);
  ExpectSame(read.messages[1], Message());
  EXPECT_FALSE(read.messages[1].text_cut);
}

TEST(FtnPacketTest, OlderHeaders) {
  // Stone age: no capability word; the zones only at 34 and 36; no points.
  std::string stone = kPointHeader;
  std::memset(stone.data() + 38, 0, 20);
  stone[20] = static_cast<char>(0xc8);
  stone[21] = 0;
  ReadResult read = ReadPacket(stone + std::string(kPacketTerminator));
  ASSERT_TRUE(read.header_ok);
  EXPECT_EQ(read.header.kind, PacketKind::kStoneAge);
  EXPECT_EQ(read.header.origin, (Address{2, 200, 100, 0, ""}));
  EXPECT_EQ(read.header.created.day, 2);

  // A capability word whose copy disagrees is not trusted.
  std::string forged = kPointHeader;
  forged[41] = 0;
  read = ReadPacket(forged + std::string(kPacketTerminator));
  EXPECT_EQ(read.header.kind, PacketKind::kStoneAge);
  EXPECT_EQ(read.header.origin.point, 0);

  // 2.2: sub-version 2 where the baud stands, points and domains instead of the date.
  std::string two_two =
      Hex("64 00 07 00  05 00 00 00  00 00 00 00 00 00 00 00  02 00 02 00  c8 00 c9 00  00 00"
          " 00 00 00 00 00 00 00 00  02 00 02 00") +
      std::string("fidonet\0", 8) + std::string("FidoNet\0", 8) + Hex("00 00 00 00");
  read = ReadPacket(two_two + std::string(kPacketTerminator));
  ASSERT_TRUE(read.header_ok) << read.error;
  EXPECT_EQ(read.header.kind, PacketKind::kType2_2);
  EXPECT_EQ(read.header.origin, (Address{2, 200, 100, 5, "fidonet"}));
  EXPECT_EQ(read.header.destination, (Address{2, 201, 7, 0, "fidonet"}));
}

TEST(FtnPacketTest, StopsAtTheFirstDamageWithWhatWasSound) {
  const std::string good = kPointHeader + kMessage;
  std::string long_name = kMessage;
  long_name.replace(34, 12, std::string(36, 'x'));  // the to-name without its NUL in 36 bytes
  std::string name_35 = kMessage;
  name_35.replace(34, 12, std::string(35, 'x'));  // the longest a to-name may be
  std::string long_subject = kMessage;
  long_subject.replace(58, 5, std::string(72, 's'));
  std::string wrong_type = kMessage;
  wrong_type[0] = 1;
  struct Case {
    std::string bytes;
    bool header_ok;
    std::size_t messages;
    const char* error;
  } cases[] = {
      {kPointHeader.substr(0, 57), false, 0,
       "the packet header is cut short: 57 of 58 bytes (at byte 57)"},
      {Hex("01 00") + kPointHeader.substr(2, 16) + Hex("03 00") + kPointHeader.substr(20), false, 0,
       "not a type-2 packet (packet type 3) (at byte 58)"},
      {kPointHeader, true, 0, "the packet ends without its terminator (at byte 58)"},
      {good, true, 1, "the packet ends without its terminator (at byte 159)"},
      {good + std::string(1, '\0'), true, 1,
       "the packet ends without its terminator (at byte 160)"},
      {good + kMessage.substr(0, 20), true, 1,
       "the packet ends inside a message header (at byte 179)"},
      {good + kMessage.substr(0, 40), true, 1, "the packet ends inside the to-name (at byte 199)"},
      {good + kMessage.substr(0, kMessage.size() - 1), true, 1,
       "the packet ends inside a message text (at byte 259)"},
      {good + long_name, true, 1, "the to-name has no NUL within its 36 bytes (at byte 229)"},
      {good + long_subject, true, 1, "the subject has no NUL within its 72 bytes (at byte 289)"},
      {good + wrong_type, true, 1, "a message of type 1, not 2 (at byte 161)"},
      {good + name_35 + std::string(kPacketTerminator), true, 2, ""},
  };
  for (const Case& c : cases) {
    const ReadResult read = ReadPacket(c.bytes);
    EXPECT_EQ(read.header_ok, c.header_ok) << c.error;
    EXPECT_EQ(read.messages.size(), c.messages) << c.error;
    EXPECT_EQ(read.error, c.error);
    if (!read.messages.empty()) ExpectSame(read.messages[0], Message());
  }
}

// A packet of one message whose text is `text_size` bytes of 'x', made as
// it is read so that no copy of it is ever held.
class LongTextSource : public ByteSource {
 public:
  explicit LongTextSource(std::uint64_t text_size) : text_left_(text_size) {
    std::string m = kMessage.substr(0, 64);  // the header and fields, up to the text
    head_ = kPointHeader + m;
    tail_ = std::string(1, '\0') + kMessage + std::string(kPacketTerminator);
  }
  std::size_t Read(unsigned char* out, std::size_t size) override {
    if (!head_.empty()) return Drain(head_, out, size);
    if (text_left_ > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, text_left_));
      std::memset(out, 'x', n);
      text_left_ -= n;
      return n;
    }
    return Drain(tail_, out, size);
  }

 private:
  static std::size_t Drain(std::string& from, unsigned char* out, std::size_t size) {
    const std::size_t n = std::min(size, from.size());
    std::memcpy(out, from.data(), n);
    from.erase(0, n);
    return n;
  }
  std::string head_, tail_;
  std::uint64_t text_left_;
};

TEST(FtnPacketTest, AHugeTextIsCutAndMarkedAndTheNextMessageStillComes) {
  ASSERT_EQ(kMessage.substr(58, 6), std::string("Hello\0", 6));
  const std::uint64_t kHuge = 100ull * 1024 * 1024;
  LongTextSource source(kHuge);
  PacketReader reader(source);
  PacketHeader header;
  ASSERT_TRUE(reader.ReadHeader(&header));
  PackedMessage m;
  ASSERT_EQ(reader.ReadMessage(&m), PacketReader::Next::kMessage);
  EXPECT_TRUE(m.text_cut);
  EXPECT_EQ(m.text_size, kHuge);
  EXPECT_EQ(m.text, std::string(kDefaultMaxText, 'x'));
  ASSERT_EQ(reader.ReadMessage(&m), PacketReader::Next::kMessage);
  ExpectSame(m, Message());
  EXPECT_EQ(reader.ReadMessage(&m), PacketReader::Next::kEnd);
  EXPECT_EQ(reader.ReadMessage(&m), PacketReader::Next::kEnd);
}

TEST(FtnPacketTest, TheWriterRefusesWhatWouldNotFit) {
  struct Case {
    void (*change)(PackedMessage&);
    const char* error;
  } cases[] = {
      {[](PackedMessage& m) { m.to = std::string(36, 'x'); },
       "the to-name is longer than 35 bytes"},
      {[](PackedMessage& m) { m.from = std::string("a\0b", 3); }, "the from-name holds a NUL byte"},
      {[](PackedMessage& m) { m.subject = std::string(72, 's'); },
       "the subject is longer than 71 bytes"},
      {[](PackedMessage& m) { m.date_time += "x"; }, "the date is longer than 19 bytes"},
      {[](PackedMessage& m) { m.text += std::string(1, '\0'); }, "the text holds a NUL byte"},
  };
  for (const Case& c : cases) {
    PackedMessage m = Message();
    c.change(m);
    std::string out = "kept";
    std::string error;
    EXPECT_FALSE(AppendPackedMessage(out, m, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(out, "kept");
  }
  PackedMessage longest = Message();
  longest.to = std::string(35, 't');
  longest.subject = std::string(71, 's');
  const ReadResult read = ReadPacket(Packet({longest}));
  ASSERT_EQ(read.messages.size(), 1u);
  ExpectSame(read.messages[0], longest);
}

TEST(FtnPacketTest, MessageDates) {
  EXPECT_EQ(FormatMessageDate({2027, 1, 2, 11, 20, 27}), "02 Jan 27  11:20:27");
  EXPECT_EQ(FormatMessageDate({1999, 12, 31, 23, 59, 59}), "31 Dec 99  23:59:59");
  struct Case {
    const char* text;
    PacketDate date;
  } cases[] = {
      {"02 Jan 27  11:20:27", {2027, 1, 2, 11, 20, 27}},
      {"31 Dec 99  23:59:59", {1999, 12, 31, 23, 59, 59}},
      {"Sat 2 Jan 27 11:20", {2027, 1, 2, 11, 20, 0}},  // the older form with the weekday
      {" 1 jan 80  00:00:00", {1980, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::optional<PacketDate> d = ParseMessageDate(c.text);
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(FormatMessageDate(*d), FormatMessageDate(c.date)) << c.text;
  }
  for (const char* bad : {"", "32 Jan 27  11:20:27", "02 Foo 27  11:20:27", "02 Jan 27  24:00:00",
                          "02 Jan 2027  11:20:27", "02 Jan 27  11-20-27", "02 Jan 27"}) {
    EXPECT_FALSE(ParseMessageDate(bad)) << bad;
  }
}

}  // namespace
}  // namespace ftn
