#include "messages/group_files.h"

#include <algorithm>

#include "core/board.h"
#include "core/events.h"
#include "io/error_line.h"
#include "io/output.h"
#include "io/prompts.h"
#include "messages/group_scroll.h"
#include "platform/file_system.h"
#include "store/record_fields.h"
#include "text/text.h"

namespace messages {

using store::GetFlag;
using store::GetInt16;
using store::GetInt32;
using store::GetText;
using store::PutFlag;
using store::PutInt16;
using store::PutInt32;
using store::PutText;
using core::Board;

void HeaderCodec::Encode(const MessageHeader& h, unsigned char* out) {
  PutInt16(out + 0, h.version);
  PutFlag(out + 2, h.deleted);
  PutFlag(out + 4, h.is_private);
  PutText(out + 6, 8, h.to_id);
  PutText(out + 14, 8, h.from_id);
  PutText(out + 22, 51, h.to_name);
  PutText(out + 73, 51, h.from_name);
  PutText(out + 124, 50, h.subject);
  PutText(out + 174, 10, h.post_date);
  PutText(out + 184, 8, h.post_time);
  PutText(out + 192, 10, h.recv_date);
  PutText(out + 202, 8, h.recv_time);
  PutInt32(out + 210, h.number);
  PutInt16(out + 214, h.replies);
  PutInt32(out + 216, h.reply_to);
  PutInt16(out + 220, h.first_line);
  std::copy(h.reserved.begin(), h.reserved.end(), out + 222);
}

MessageHeader HeaderCodec::Decode(const unsigned char* in) {
  MessageHeader h;
  h.version = GetInt16(in + 0);
  h.deleted = GetFlag(in + 2);
  h.is_private = GetFlag(in + 4);
  h.to_id = GetText(in + 6, 8);
  h.from_id = GetText(in + 14, 8);
  h.to_name = GetText(in + 22, 51);
  h.from_name = GetText(in + 73, 51);
  h.subject = GetText(in + 124, 50);
  h.post_date = GetText(in + 174, 10);
  h.post_time = GetText(in + 184, 8);
  h.recv_date = GetText(in + 192, 10);
  h.recv_time = GetText(in + 202, 8);
  h.number = GetInt32(in + 210);
  h.replies = GetInt16(in + 214);
  h.reply_to = GetInt32(in + 216);
  h.first_line = GetInt16(in + 220);
  std::copy(in + 222, in + kHeaderSize, h.reserved.begin());
  return h;
}

void TextCodec::Encode(const std::string& line, unsigned char* out) { PutText(out, kTextSize, line); }
std::string TextCodec::Decode(const unsigned char* in) { return GetText(in, kTextSize); }

void PointerCodec::Encode(const PointerRecord& r, unsigned char* out) {
  PutText(out + 0, 8, r.user_id);
  PutText(out + 8, 10, r.visit_date);
  PutText(out + 18, 8, r.visit_time);
  PutInt32(out + 26, r.last_read);
}

PointerRecord PointerCodec::Decode(const unsigned char* in) {
  return {GetText(in + 0, 8), GetText(in + 8, 10), GetText(in + 18, 8), GetInt32(in + 26)};
}

namespace {

std::filesystem::path HostPath(Board& board, const std::string& name) {
  auto path = board.os.files.Resolve(name);
  if (!path) throw core::BoardError(64);  // Bad file name
  return *path;
}

GroupFiles& Files(Board& board) {
  if (!board.messages.files) OpenGroupFiles(board, board.messages.group);
  return *board.messages.files;
}

std::string CallerId(Board& board) { return text::Trim(board.call.user.user_id); }

// "ERROR:  Damaged <NAME>.<EXTENSION> file - <what>", shown and logged.
void SayDamaged(Board& board, std::string_view name, std::string_view extension,
                std::string_view what) {
  io::ShowErrorLine(board,
                    "Damaged " + text::Upper(std::string(name) + "." + std::string(extension)) +
                        " file - " + std::string(what),
                    true);
}

void HeaderDamaged(Board& board, GroupFiles& files, std::string_view what) {
  if (files.damage_reported) return;
  files.damage_reported = true;
  SayDamaged(board, files.name, "hdr", what);
}

// `count` numbers from `lowest` fit between 1 and kHighestNumber.
bool CanStart(std::int64_t lowest, int count) {
  return lowest >= 1 && lowest + count - 1 <= kHighestNumber;
}

}  // namespace

void OpenGroupFiles(Board& board, std::string_view name) {
  CloseGroupFiles(board);
  // A scroll cut short is finished or undone first, when no other line can
  // be at the group (under /SH the board lock's holder has done it).
  if (board.AloneOnBoard()) RecoverGroupFiles(board, name);
  const std::string base(name);
  auto files = std::make_shared<GroupFiles>();
  files->name = base;
  files->headers = HeaderLog::Open(HostPath(board, base + ".hdr"), true);
  files->text = TextLog::Open(HostPath(board, base + ".msg"), true);
  board.messages.files = std::move(files);
}

void CloseGroupFiles(Board& board) { board.messages.files.reset(); }

GroupSpan GetGroupSpan(Board& board) {
  GroupFiles& files = Files(board);
  GroupSpan span;
  span.count = std::min(files.headers.count(), kMaxRecords);
  span.text_records = std::min(files.text.count(), kMaxRecords);
  if (span.count > 0 && span.count != files.span_count) {
    const std::int64_t first = files.headers.Read(1).number;
    const std::int64_t last = span.count == 1 ? first : files.headers.Read(span.count).number;
    std::int64_t lowest = first;
    if (!CanStart(first, span.count) || last != first + span.count - 1) {
      HeaderDamaged(board, files, "message numbers out of order");
      lowest = CanStart(first, span.count)                   ? first
               : CanStart(last - span.count + 1, span.count) ? last - span.count + 1
                                                             : 1;
    }
    files.span_lowest = static_cast<std::int32_t>(lowest);
    files.span_highest = static_cast<std::int32_t>(lowest + span.count - 1);
    files.span_count = span.count;
  }
  if (span.count > 0) {
    span.lowest = files.span_lowest;
    span.highest = files.span_highest;
  }
  return span;
}

MessageHeader ReadHeader(Board& board, std::int32_t& number) {
  const GroupSpan span = GetGroupSpan(board);
  number = std::clamp(number, span.lowest, span.highest);  // the span is in order, damaged or not
  const int record = span.count - (span.highest - number);
  GroupFiles& files = Files(board);
  MessageHeader h = files.headers.Read(std::clamp(record, 1, std::max(span.count, 1)));
  if (span.count == 0) return h;
  if (h.number != number) {
    HeaderDamaged(board, files, "message numbers out of order");
    h.number = number;
  }
  if (h.reply_to < 0 || h.reply_to >= number) {
    HeaderDamaged(board, files, "a reply link out of place");
    h.reply_to = 0;
  }
  if (h.replies < 0) {
    HeaderDamaged(board, files, "a reply count out of range");
    h.replies = 0;
  }
  if (h.first_line < 1 || h.first_line > span.text_records) {
    HeaderDamaged(board, files, "message text out of place");
  }
  return h;
}

void WriteHeader(Board& board, const MessageHeader& header) {
  const GroupSpan span = GetGroupSpan(board);
  const std::int64_t record =
      std::int64_t{span.count} - (std::int64_t{span.highest} - header.number);
  if (record < 1 || record > span.count) throw core::BoardError(63);  // Bad record number
  GroupFiles& files = Files(board);
  files.headers.Write(static_cast<int>(record), header);
  files.span_count = -1;
}

std::string ReadTextLine(Board& board, int record) { return Files(board).text.Read(record); }

bool IsEndOfText(std::string_view line) { return line == kEndOfText; }

std::int32_t AppendMessage(Board& board, const NewMessage& message,
                           const std::function<void()>& after_line) {
  const GroupSpan span = GetGroupSpan(board);
  const int lines = static_cast<int>(message.lines.size());
  if (span.count + 1 > kMaxRecords || span.text_records + lines + 1 > kMaxRecords ||
      span.highest >= kHighestNumber) {
    return 0;
  }

  const platform::ClockReading now = board.os.clock.Now();
  MessageHeader h;
  h.is_private = message.is_private;
  h.to_id = message.to_id;
  h.from_id = message.from_id;
  h.to_name = message.to_name;
  h.from_name = message.from_first + " " + message.from_last;
  h.subject = message.subject;
  const bool stamped = !message.post_date.empty() && !message.post_time.empty();
  h.post_date = h.recv_date = stamped ? message.post_date : now.date;
  h.post_time = h.recv_time = stamped ? message.post_time : now.time;
  h.number = span.highest + 1;
  h.reply_to = message.reply_to;
  h.first_line = static_cast<std::int16_t>(span.text_records + 1);

  GroupFiles& files = Files(board);
  for (int i = 0; i < lines; ++i) {
    files.text.Write(span.text_records + 1 + i, message.lines[static_cast<std::size_t>(i)]);
    if (after_line) after_line();
  }
  files.text.Write(span.text_records + lines + 1, kEndOfText);
  files.headers.Write(span.count + 1, h);
  return h.number;
}

int VisitPointers(Board& board, std::string_view group, char mode, std::int32_t& last_read) {
  PointerLog log = PointerLog::Open(HostPath(board, std::string(group) + ".ptr"), true);
  const int participants = std::min(log.count(), kMaxRecords);
  core::PointerPosition& working = board.messages.pointer;
  const std::string id = CallerId(board);
  if (mode == 'i' || mode == 'p') {
    working = core::PointerPosition{};
    while (working.position < participants) {
      ++working.position;
      const PointerRecord record = log.Read(working.position);
      if (text::Trim(record.user_id) == id) {
        working.found = true;
        working.visit_date = record.visit_date;
        working.last_read = record.last_read;
        break;
      }
    }
    if (working.last_read < 0 || working.last_read > GetGroupSpan(board).highest) {
      SayDamaged(board, group, "ptr", "a last-read number out of range");
      working.last_read = 0;
    }
    if (working.visit_date != board.Today() || mode == 'p') {
      ShowGroupStatistics(board, mode == 'i' ? 1 : 2, group, participants);
    }
    last_read = working.last_read;
  } else {
    if (!working.found) {
      ++working.position;
      working.found = true;  // the record now exists; a second "o" rewrites it
    }
    const platform::ClockReading now = board.os.clock.Now();
    log.Write(working.position, PointerRecord{id, now.date, now.time, last_read});
    working.visit_date = now.date;
    working.last_read = last_read;
  }
  return participants;
}

void ShowGroupStatistics(Board& board, int mode, std::string_view group, int participants) {
  const GroupSpan span = GetGroupSpan(board);
  const core::PointerPosition& working = board.messages.pointer;
  const bool full = mode == 1 || mode == 2;
  if (full) {
    const std::string prefix = participants != 0 ? "    " : "";
    io::Out(board, "");
    io::Out(board, prefix + "   Message base:  " + text::Upper(group));
    if (participants != 0) io::Out(board, "Active participants: " + text::BlankNum(participants));
    io::Out(board, prefix + "Messages posted: " + text::BlankNum(span.count));
    if (working.last_read != 0) io::Out(board, prefix + "   Last visited:  " + working.visit_date);
  }
  if (span.count > 0) {
    const std::string prefix = working.last_read != 0 ? "       " : "";
    io::Out(board, "");
    io::Out(board, prefix + " Lowest message is #" + text::BlankNum(span.lowest));
    io::Out(board, prefix + "Highest message is #" + text::BlankNum(span.highest));
    if (working.last_read != 0) {
      io::Out(board, "Last message you read was #" + text::BlankNum(working.last_read));
    }
  }
  if (full && working.last_read >= span.lowest) {
    io::Out(board, "");
    io::Out(board, text::NumStr(span.highest - working.last_read) + " new message(s) posted");
  }
  if (mode == 1) io::PressAnyKey(board);
}

void PositionSuffix(Board& board, std::int32_t number, const GroupSpan& span) {
  std::string word;
  if (number == span.lowest) word = "Low";
  if (number == span.highest) word = "High";
  if (!word.empty()) io::Out(board, " (" + word + "est message)~;");
}

FormatCheck CheckHeaderFormat(Board& board, std::string_view file_name) {
  const std::string name(file_name);
  auto path = board.os.files.Resolve(name);
  if (!path) return FormatCheck::kFileError;
  platform::RecordFile file;
  if (file.Open(*path, true) != 0) return FormatCheck::kFileError;
  if (file.Length() < 2) {
    file.Close();
    board.os.files.Remove(name);
    return FormatCheck::kGood;
  }
  unsigned char bytes[2] = {0, 0};
  const int error = file.ReadAt(0, bytes, 2);
  file.Close();
  if (error != 0) return FormatCheck::kFileError;
  if (GetInt16(bytes) != 2) {
    io::ShowErrorLine(board, "Bad or outdated " + text::Upper(name) + " file", true);
    core::EndRun(board, true, 0);
  }
  return FormatCheck::kGood;
}

std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '~') c = '.';
  }
  return shown;
}

}  // namespace messages
