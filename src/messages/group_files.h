// The three files of a message group and the operations on them.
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
#include <string>
#include <string_view>
#include <vector>

#include "store/record_log.h"

namespace core { struct Board; }

namespace messages {

inline constexpr int kHeaderSize = 247;
inline constexpr int kTextSize = 78;
inline constexpr int kPointerSize = 30;
inline constexpr int kMaxRecords = 32767;
inline constexpr std::int32_t kHighestNumber = 0x7FFFFFFE;
inline constexpr const char* kNoUserId = "00000000";
inline constexpr const char* kEndOfText = "\x03";

struct MessageHeader {
  std::int16_t version = 2;
  bool deleted = false;
  bool is_private = false;
  std::string to_id, from_id, to_name, from_name, subject;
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
  int count = 0;              // header records
  std::int32_t lowest = 0;    // 0 when the group is empty
  std::int32_t highest = 0;
  int text_records = 0;
};

struct GroupFiles {
  std::string name;  // the group file name
  HeaderLog headers;
  TextLog text;
  // The lowest and highest numbers as last read, valid while the header
  // count is the same (the files are this board's alone while open).
  int span_count = -1;
  std::int32_t span_lowest = 0, span_highest = 0;
  bool damage_reported = false;  // once for each opening of the group
};

// Closes the current group's files and opens name.hdr and name.msg, each
// created empty when missing; a scroll of the group that was cut short is
// finished or undone first (group_scroll.h). File errors throw core::BoardError.
void OpenGroupFiles(core::Board& board, std::string_view name);
void CloseGroupFiles(core::Board& board);

// Numbers out of order or out of range in the first and last header are
// damage: the span then follows from the positions (from the first number
// when that can start the group, else from the last, else from 1).
GroupSpan GetGroupSpan(core::Board& board);
// Clamps the number into [lowest, highest] (stored back) and loads its
// header, which then carries that number. The group must not be empty. A
// header whose number, reply link, reply count or text position cannot be
// right is damage: its number becomes the one of its place, a bad link or
// count 0 (so that a rewrite of the header mends it).
MessageHeader ReadHeader(core::Board& board, std::int32_t& number);
// Writes the header back over the message of its number.
void WriteHeader(core::Board& board, const MessageHeader& header);
// Text record `record` of the current group.
std::string ReadTextLine(core::Board& board, int record);
bool IsEndOfText(std::string_view line);

struct NewMessage {
  bool is_private = false;
  std::string to_name, to_id = kNoUserId;
  std::string from_first, from_last, from_id;
  std::string subject;
  std::int32_t reply_to = 0;
  std::vector<std::string> lines;  // at least one
  // The posting stamp; empty: the clock's now. A message tossed from a
  // network keeps the date it was written.
  std::string post_date, post_time;
};

// Posts the message: its text records and end-of-text record first, its
// header last, so a post cut short leaves at most text no header points at
// (the next post goes after it) and never a header without its text.
// `after_line` runs after each text line is written. Returns the new number,
// or 0 when the group cannot take it (32,767 headers or text records, or no
// number left).
std::int32_t AppendMessage(core::Board& board, const NewMessage& message,
                           const std::function<void()>& after_line = {});

// The per-user pointer lookup and update: mode 'i' (entering READ), 'p'
// (POINTERS) or 'o' (leaving READ with `last_read`). Returns the number of
// pointer records; in modes 'i' and 'p' `last_read` gets the caller's (a
// LastRead below 0 or above the highest message is damage, and 0).
int VisitPointers(core::Board& board, std::string_view group, char mode, std::int32_t& last_read);

// The message base statistics block (mode 0, 1 or 2).
void ShowGroupStatistics(core::Board& board, int mode, std::string_view group, int participants);
// " (Lowest message)~;" or " (Highest message)~;" or nothing.
void PositionSuffix(core::Board& board, std::int32_t number, const GroupSpan& span);

enum class FormatCheck { kGood, kFileError };
// The version check of a header file: a file of less than 2 bytes is
// deleted, a first word other than 2 ends the run with "Bad or outdated
// <NAME> file". A name the host cannot use reports kFileError.
FormatCheck CheckHeaderFormat(core::Board& board, std::string_view file_name);

// Printable text for a caller's or the console's screen: control bytes,
// DEL and "~" (the output writer's code mark) shown as ".". Messages keep
// what was typed; only what is shown is made harmless.
std::string Shown(std::string_view text);

}  // namespace messages
