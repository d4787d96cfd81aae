// The three files of a message group and the operations on them: a group
// open for the call (its span, its headers and text read, a post appended,
// a header rewritten) and the per-user pointer records.
//
// Each group keeps <name>.hdr, <name>.msg and <name>.ptr in the board
// directory: fixed-length records numbered from 1, no file header,
// little-endian integers, blank-padded texts, flags 0 / -1 (any non-zero
// value reads as true).
//
// Header record, 247 bytes, one per message in ascending number order:
//
//   offset width type   field
//        0     2 int16  Version    always written as 2
//        2     2 int16  Deleted    flag
//        4     2 int16  Private    flag
//        6     8 text   ToId       addressee's UserId, "00000000" for none
//       14     8 text   FromId
//       22    51 text   ToName
//       73    51 text   FromName
//      124    50 text   Subject
//      174    10 text   PostDate   MM-DD-YYYY
//      184     8 text   PostTime   HH:MM:SS
//      192    10 text   RecvDate   equal to PostDate until the addressee reads it
//      202     8 text   RecvTime
//      210     4 int32  Number
//      214     2 int16  Replies
//      216     4 int32  ReplyTo    0 = not a reply
//      220     2 int16  FirstLine  text record of the first line
//      222    25 bytes  Reserved   written as blanks, carried unchanged
//
// Text record, 78 bytes: one line padded with blanks; a message's lines run
// from its FirstLine to the record holding only the character 3.
//
// Pointer record, 30 bytes, one per user who has left READ in the group:
//
//        0     8 text   UserId
//        8    10 text   VisitDate
//       18     8 text   VisitTime
//       26     4 int32  LastRead   0 = none
//
// Numbers are consecutive through the header file: the header of message n
// is record count - (highest - n). Counts and text record numbers are 16-bit,
// so a group holds at most 32,767 headers and 32,767 text records. Message
// numbers run from 1 to kHighestNumber, so that the next one always fits.
//
// What the files say is checked where it is read: numbers out of order or
// out of range, a reply link that does not point back, text outside the
// text file, a LastRead the group never had. Such a file is damaged (a crash
// of some other program, a hand edit): the board says so ("ERROR:  Damaged
// MAIN.HDR file - ...", once for each opening of the group) and goes on with
// what the positions say, so that no walk through the group runs past its
// records and no count wraps.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "store/record_log.h"

namespace messages {

inline constexpr int kHeaderSize = 247;
inline constexpr int kTextSize = 78;
inline constexpr int kPointerSize = 30;
inline constexpr int kMaxRecords = 32767;
inline constexpr std::int32_t kHighestNumber = 0x7FFFFFFE;
inline constexpr const char* kNoUserId = "00000000";
inline constexpr const char* kEndOfText = "\x03";

// One message's header; with its lines it is the whole message, from the
// editor's draft (draft.h) to the group files.
struct MessageHeader {
  std::int16_t version = 2;
  bool deleted = false;
  bool is_private = false;
  std::string to_id = kNoUserId;  // "00000000": to all, or to a name not in USER.LOG
  std::string from_id, to_name, from_name, subject;
  std::string post_date, post_time, recv_date, recv_time;
  std::int32_t number = 0;
  std::int16_t replies = 0;
  std::int32_t reply_to = 0;
  std::int16_t first_line = 0;
  std::array<std::uint8_t, 25> reserved = [] {
    std::array<std::uint8_t, 25> blanks;
    blanks.fill(' ');
    return blanks;
  }();

  // Received once the receipt stamp differs from the posting stamp.
  bool Received() const { return recv_date != post_date || recv_time != post_time; }
};

struct HeaderCodec {
  using Record = MessageHeader;
  static constexpr int kSize = kHeaderSize;
  static void Encode(const MessageHeader& header, unsigned char* out);
  static MessageHeader Decode(const unsigned char* in);
};

// A line of text, trailing blanks stripped on reading.
struct TextCodec {
  using Record = std::string;
  static constexpr int kSize = kTextSize;
  static void Encode(const std::string& line, unsigned char* out);
  static std::string Decode(const unsigned char* in);
};

struct PointerRecord {
  std::string user_id, visit_date, visit_time;
  std::int32_t last_read = 0;
};

struct PointerCodec {
  using Record = PointerRecord;
  static constexpr int kSize = kPointerSize;
  static void Encode(const PointerRecord& record, unsigned char* out);
  static PointerRecord Decode(const unsigned char* in);
};

using HeaderLog = store::RecordLog<HeaderCodec>;
using TextLog = store::RecordLog<TextCodec>;
using PointerLog = store::RecordLog<PointerCodec>;

struct GroupSpan {
  int count = 0;            // header records
  std::int32_t lowest = 0;  // 0 when the group is empty
  std::int32_t highest = 0;
  int text_records = 0;
};

bool IsEndOfText(std::string_view line);

// A group's header and text files, open while the group is current. Other
// lines of the board post into the same files meanwhile: each operation
// looks at the files as they are now.
class Group {
 public:
  // Opens name.hdr and name.msg, each created empty when missing. A name the
  // host cannot use is error 64; file errors throw core::BoardError.
  static Group Open(platform::FileSystem& files, platform::Clock& clock, std::string_view name);

  const std::string& name() const { return name_; }

  // Numbers out of order or out of range in the first and last header are
  // damage: the span then follows from the positions (from the first number
  // when that can start the group, else from the last, else from 1).
  GroupSpan Span();
  // Clamps the number into [lowest, highest] (stored back) and loads its
  // header, which then carries that number. The group must not be empty. A
  // header whose number, reply link, reply count or text position cannot be
  // right is damage: its number becomes the one of its place, a bad link or
  // count 0 (so that a rewrite of the header mends it).
  MessageHeader ReadHeader(std::int32_t& number);
  // Text record `record`.
  std::string ReadText(int record) const;

  // Rewrites the header of message `number` (a reply counted, a delete, a
  // receipt): read as the file holds it now, mended as ReadHeader mends it,
  // handed to `change`, written back. Error 63 when no header has the number.
  void RewriteHeader(std::int32_t number, const std::function<void(MessageHeader&)>& change);

  // Posts a message: its text records and end-of-text record first, its
  // header last, so a post cut short leaves at most text no header points at
  // (the next post goes after it) and never a header without its text. The
  // header is stored as given but for what the group decides: version 2, not
  // deleted, no replies, the number, the first text record and the receipt
  // stamp, and the posting stamp unless the header brings both its date and
  // time (a message tossed from a network). Returns the new number, or 0 when
  // the group cannot take it (32,767 headers or text records, or no number
  // left).
  std::int32_t Append(const MessageHeader& header, std::span<const std::string> lines);

  // Forces what was written to the disk (the tosser, at the end of a pass).
  void Sync();

  // What the last operations found damaged in the header file ("message
  // numbers out of order"), once for each opening of the group; empty when
  // nothing (or nothing new).
  std::string TakeDamage();

 private:
  Group(std::string name, HeaderLog headers, TextLog text, platform::Clock& clock)
      : name_(std::move(name)),
        headers_(std::move(headers)),
        text_(std::move(text)),
        clock_(&clock) {}

  GroupSpan SpanOf(int count, int text_records);
  MessageHeader Mended(MessageHeader header, std::int32_t number, const GroupSpan& span);
  void Damaged(std::string_view what);

  std::string name_;
  HeaderLog headers_;
  TextLog text_;
  platform::Clock* clock_;
  // The span as last read, valid while the header count is the same:
  // headers are only ever added at the end, and numbers never change.
  int span_count_ = -1;
  GroupSpan span_;
  bool damage_reported_ = false;
  std::string damage_;
};

// <group>.ptr: the caller's pointer record.
struct PointerLookup {
  int participants = 0;  // pointer records in the file
  int position = 0;      // the user's record, or the last one when he has none
  bool found = false;
  PointerRecord record;  // the user's, when found
};
PointerLookup FindPointer(platform::FileSystem& files, std::string_view group,
                          std::string_view user_id);
// Stores the user's record where it is, or appends it when he has none: one
// look through the file and one write. Returns the records there were.
int StorePointer(platform::FileSystem& files, platform::Clock& clock, std::string_view group,
                 const PointerRecord& record);

enum class HeaderFormat { kGood, kOutdated, kFileError };
// The version check of a header file: a file of less than 2 bytes is
// deleted (kGood), a first word other than 2 is kOutdated. A name the host
// cannot use, or a file it cannot read, is kFileError.
HeaderFormat ReadHeaderFormat(platform::FileSystem& files, std::string_view file_name);

}  // namespace messages
