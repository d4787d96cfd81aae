// Mail packets as boards exchange them: the type-2 packet header (written as
// type 2+, read also in its stone-age and 2.2 forms), the packed messages
// with their header and null-terminated fields, and the terminator. The
// reader walks a packet from a bounded byte source and trusts no length in
// it; the writer produces packets byte for byte. No I/O: bytes in and out.
//
// Packet header, 58 bytes, little-endian words, as written (type 2+):
//
//   offset width field
//        0     2 origNode
//        2     2 destNode
//        4     2 year          four digits           (2.2: origPoint)
//        6     2 month         0-11                  (2.2: destPoint)
//        8     2 day           1-31
//       10     2 hour          0-23
//       12     2 minute
//       14     2 second
//       16     2 baud          written 0             (2.2: sub-version, 2)
//       18     2 packet type   always 2
//       20     2 origNet       0xFFFF from a point, the net then in auxNet
//       22     2 destNet
//       24     1 product code, low byte
//       25     1 product revision, major
//       26     8 password      NUL padded
//       34     2 qorigZone     the zones again, where older readers look
//       36     2 qdestZone
//       38     2 auxNet        origin net of a point (2.2: origDomain, 8 bytes)
//       40     2 capability word validation copy: the word byte-swapped
//       42     1 product code, high byte
//       43     1 product revision, minor
//       44     2 capability word  bit 0: type 2+     (2.2: destDomain, 46-53)
//       46     2 origZone
//       48     2 destZone
//       50     2 origPoint
//       52     2 destPoint
//       54     4 product data
//
// A header is type 2+ when the capability word equals its byte-swapped copy
// and has bit 0 set; otherwise type 2.2 when the word at 16 is 2; otherwise a
// stone-age header, whose zones (34, 36) may be 0 and which has no points.
//
// Packed message, after the packet header, one after another:
//
//        0     2 message type  2 (a 0 word instead is the packet terminator)
//        2     2 origNode
//        4     2 destNode
//        6     2 origNet
//        8     2 destNet
//       10     2 attribute     the kAttribute* bits
//       12     2 cost
//       14    20 date and time "DD Mon YY  HH:MM:SS" and a NUL
//       34       toUserName    NUL terminated, at most 36 bytes with the NUL
//                fromUserName  the same
//                subject       NUL terminated, at most 72 bytes with the NUL
//                text          NUL terminated; lines end with CR
//
// Two NUL bytes after the last message end the packet.
//
// How the tosser and packer are to carry this mail in the message groups
// (nothing in this folder depends on it):
//
// - A group is an echomail area (its tag kept beside the group's settings)
//   or the netmail group. FromName and ToName take from and to (35 bytes fit
//   the group's 51); netmail to another board's user is addressed
//   "Name@zone:net/node.point" (ParseRemoteRecipient). Subject takes the
//   subject, cut from 71 bytes to the group's 50. PostDate and PostTime come
//   from the message date (ParseMessageDate). Private is kAttributePrivate
//   (netmail only). FromId is "00000000" for an author on another board;
//   ToId is the UserId of a local addressee found by name, else "00000000".
//   Going out, names over 35 bytes are cut.
// - The text: SplitBody's lines, brought to CP437 by ToCp437 from the
//   declared set, wrapped at blanks to the 78-byte text records (many
//   editors send a paragraph as one line). A line that is exactly the byte 3
//   would end the message early in the text file and must be changed. The
//   tear and Origin lines stay as the last lines, as readers know them.
//   A cut text (text_cut) gets a last line saying so, an unknown character
//   set a first line naming it. SEEN-BY, PATH and kludges are not text.
// - Kludges live in a file of their own per group, keyed by the message
//   number (numbers survive scrolling; the scroll must drop old entries
//   too): MSGID, REPLY, the origin address, the other kludge lines. REPLY is
//   looked up among the group's MSGIDs when tossing (ReplyTo, and the
//   parent's Replies + 1); a reply going out gets the parent's MSGID as REPLY.
// - Kept crash-safely: the MsgIdCounter; the DupeHistory, one 8-byte record
//   appended after each message is written (Decode ignores a torn last
//   record and keeps the newest; the daily run rebuilds it); per group the
//   export high-water mark. A message gets its MSGID when it is posted, not
//   when packed, so that a packet made again after a crash carries the same
//   MSGIDs and the uplink drops the repeat.
// - Packing writes the packet under a temporary name, renames it into the
//   outbound, then moves the high-water mark. Tossing deletes a packet (or
//   moves it aside when damaged, logging error()) only after its sound
//   messages are written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftn/address.h"

namespace ftn {

inline constexpr std::size_t kPacketHeaderSize = 58;
inline constexpr std::size_t kMessageHeaderSize = 14;  // the words before the date
inline constexpr std::size_t kDateFieldSize = 20;
inline constexpr std::size_t kNameFieldSize = 36;     // with the NUL
inline constexpr std::size_t kSubjectFieldSize = 72;  // with the NUL
inline constexpr std::size_t kPasswordSize = 8;
inline constexpr std::string_view kPacketTerminator{"\0\0", 2};

// The text of one message is kept up to this many bytes; the rest is read
// and dropped, and the message is marked cut. 64 KiB is far beyond what a
// board's editor writes and bounds what one hostile message can cost.
inline constexpr std::size_t kDefaultMaxText = 64 * 1024;

enum : std::uint16_t {
  kAttributePrivate = 0x0001,
  kAttributeCrash = 0x0002,
  kAttributeReceived = 0x0004,
  kAttributeSent = 0x0008,
  kAttributeFileAttached = 0x0010,
  kAttributeInTransit = 0x0020,
  kAttributeOrphan = 0x0040,
  kAttributeKillSent = 0x0080,
  kAttributeLocal = 0x0100,
  kAttributeHold = 0x0200,
  kAttributeFileRequest = 0x0800,
  kAttributeReturnReceiptRequest = 0x1000,
  kAttributeIsReturnReceipt = 0x2000,
  kAttributeAuditRequest = 0x4000,
  kAttributeFileUpdateRequest = 0x8000,
};

enum class PacketKind { kType2Plus, kType2_2, kStoneAge };

struct PacketDate {
  int year = 0;   // four digits
  int month = 1;  // 1-12 (stored 0-11)
  int day = 1, hour = 0, minute = 0, second = 0;
};

struct PacketHeader {
  PacketKind kind = PacketKind::kType2Plus;  // as read; always written as 2+
  Address origin, destination;               // a zone of 0: not given (stone-age headers)
  PacketDate created;                        // not in 2.2 headers
  std::uint16_t baud = 0;
  std::uint16_t product_code = 0;  // low byte at 24, high byte at 42
  std::uint8_t revision_major = 0, revision_minor = 0;
  std::string password;  // up to 8 bytes
  std::uint32_t product_data = 0;
};

struct PackedMessage {
  // Net and node of the ends as the message header has them; zones and
  // points travel in the text (INTL, FMPT, TOPT) and the packet header.
  std::uint16_t orig_net = 0, orig_node = 0, dest_net = 0, dest_node = 0;
  std::uint16_t attributes = 0;
  std::uint16_t cost = 0;
  std::string date_time;  // up to 19 bytes, normally "DD Mon YY  HH:MM:SS"
  std::string to, from;   // up to 35 bytes each
  std::string subject;    // up to 71 bytes
  std::string text;       // the body bytes, without the closing NUL
  // Reading: the text was longer than the limit and only its start is kept;
  // `text_size` is how long it was.
  bool text_cut = false;
  std::uint64_t text_size = 0;
};

// Where the reader gets its bytes: a file, a buffer. A source ends when Read
// returns 0.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Read(unsigned char* out, std::size_t size) = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(unsigned char* out, std::size_t size) override;

 private:
  std::string_view bytes_;
};

// Walks one packet: the header, then one message at a time. At the first
// damage it stops for good with a reason and the offset; the messages it
// returned before are sound and complete.
class PacketReader {
 public:
  explicit PacketReader(ByteSource& source, std::size_t max_text = kDefaultMaxText);

  // False when the header is damaged (see error()).
  bool ReadHeader(PacketHeader* header);

  enum class Next { kMessage, kEnd, kDamaged };
  // kEnd after the terminator (bytes after it are not read); kDamaged when
  // the packet breaks off or a field oversteps its length. Call ReadHeader
  // first.
  Next ReadMessage(PackedMessage* message);

  const std::string& error() const { return error_; }
  // Bytes consumed so far: where the damage was found.
  std::uint64_t offset() const { return consumed_; }

 private:
  bool Fill();
  std::size_t Take(unsigned char* out, std::size_t size);
  // A NUL-terminated field of at most `limit` bytes with its NUL.
  bool Field(std::string& out, std::size_t limit, const char* what);
  bool Text(PackedMessage& message);
  Next Damaged(std::string reason);

  ByteSource& source_;
  std::size_t max_text_;
  std::vector<unsigned char> buffer_;
  std::size_t at_ = 0, end_ = 0;
  std::uint64_t consumed_ = 0;
  bool header_read_ = false, finished_ = false;
  std::string error_;
};

// The whole packet at once: the header, the sound messages, and the reason
// (empty when it ended with its terminator).
struct ReadResult {
  bool header_ok = false;
  PacketHeader header;
  std::vector<PackedMessage> messages;
  std::string error;
  std::uint64_t error_offset = 0;
};
ReadResult ReadPacket(std::string_view bytes, std::size_t max_text = kDefaultMaxText);

// Writing. A field that would not fit its place (a name over 35 bytes, a
// NUL inside a field or the text, a password over 8 bytes, a date over 19
// bytes) refuses the write with the reason instead of cutting: what to cut
// is the caller's decision.
std::string EncodePacketHeader(const PacketHeader& header);
bool AppendPackedMessage(std::string& out, const PackedMessage& message,
                         std::string* error = nullptr);

// "DD Mon YY  HH:MM:SS" (months in English, two blanks before the time).
std::string FormatMessageDate(const PacketDate& date);
// The same form, and the older "Www DD Mon YY HH:MM" one; years 80-99 are
// 19xx, 00-79 20xx. nullopt for anything else.
std::optional<PacketDate> ParseMessageDate(std::string_view text);

}  // namespace ftn
