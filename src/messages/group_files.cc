#include "messages/group_files.h"

#include <algorithm>
#include <utility>

#include "core/run_control.h"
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

void TextCodec::Encode(const std::string& line, unsigned char* out) {
  PutText(out, kTextSize, line);
}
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

std::filesystem::path HostPath(platform::FileSystem& files, const std::string& name) {
  auto path = files.Resolve(name);
  if (!path) throw core::BoardError(64);  // Bad file name
  return *path;
}

// `count` numbers from `lowest` fit between 1 and kHighestNumber.
bool CanStart(std::int64_t lowest, int count) {
  return lowest >= 1 && lowest + count - 1 <= kHighestNumber;
}

}  // namespace

bool IsEndOfText(std::string_view line) { return line == kEndOfText; }

Group Group::Open(platform::FileSystem& files, platform::Clock& clock, std::string_view name) {
  const std::string base(name);
  HeaderLog headers = HeaderLog::Open(HostPath(files, base + ".hdr"), true);
  TextLog text = TextLog::Open(HostPath(files, base + ".msg"), true);
  return Group(base, std::move(headers), std::move(text), clock);
}

void Group::Damaged(std::string_view what) {
  if (damage_reported_) return;
  damage_reported_ = true;
  damage_ = std::string(what);
}

std::string Group::TakeDamage() { return std::exchange(damage_, std::string()); }

GroupSpan Group::SpanOf(int count, int text_records) {
  GroupSpan span;
  span.count = std::min(count, kMaxRecords);
  span.text_records = std::min(text_records, kMaxRecords);
  if (span.count == 0) return span;
  const std::int64_t first = headers_.Read(1).number;
  const std::int64_t last = span.count == 1 ? first : headers_.Read(span.count).number;
  std::int64_t lowest = first;
  if (!CanStart(first, span.count) || last != first + span.count - 1) {
    Damaged("message numbers out of order");
    lowest = CanStart(first, span.count)                   ? first
             : CanStart(last - span.count + 1, span.count) ? last - span.count + 1
                                                           : 1;
  }
  span.lowest = static_cast<std::int32_t>(lowest);
  span.highest = static_cast<std::int32_t>(lowest + span.count - 1);
  return span;
}

GroupSpan Group::Span() {
  if (headers_.count() != span_count_) {
    // Read again with no post under way, so that the last header counted
    // is whole and its text is there.
    int count = 0;
    const platform::FileLock no_post = headers_.LockEndShared(*clock_, count);
    span_ = SpanOf(count, text_.count());
    span_count_ = count;
  }
  return span_;
}

MessageHeader Group::Mended(MessageHeader h, std::int32_t number, const GroupSpan& span) {
  if (h.number != number) {
    Damaged("message numbers out of order");
    h.number = number;
  }
  if (h.reply_to < 0 || h.reply_to >= number) {
    Damaged("a reply link out of place");
    h.reply_to = 0;
  }
  if (h.replies < 0) {
    Damaged("a reply count out of range");
    h.replies = 0;
  }
  if (h.first_line < 1 || h.first_line > span.text_records) {
    Damaged("message text out of place");
  }
  return h;
}

MessageHeader Group::ReadHeader(std::int32_t& number) {
  const GroupSpan span = Span();
  number = std::clamp(number, span.lowest, span.highest);  // the span is in order, damaged or not
  const int record = span.count - (span.highest - number);
  MessageHeader h = headers_.Read(std::clamp(record, 1, std::max(span.count, 1)));
  if (span.count == 0) return h;
  return Mended(std::move(h), number, span);
}

std::string Group::ReadText(int record) const { return text_.Read(record); }

void Group::RewriteHeader(std::int32_t number, const std::function<void(MessageHeader&)>& change) {
  const GroupSpan span = Span();
  const std::int64_t record = std::int64_t{span.count} - (std::int64_t{span.highest} - number);
  if (record < 1 || record > span.count) throw core::BoardError(63);  // Bad record number
  const int place = static_cast<int>(record);
  const platform::FileLock lock = headers_.LockRecord(*clock_, place);
  MessageHeader h = Mended(headers_.Read(place), number, span);
  change(h);
  headers_.Write(place, h);
  span_count_ = -1;  // a mended first or last number is read again
}

std::int32_t Group::Append(const MessageHeader& header, std::span<const std::string> lines) {
  // One post at a time: the number and the place of the text are taken
  // from the files as they are once the header file's append lock is held.
  int headers = 0;
  const platform::FileLock post = headers_.LockAppend(*clock_, headers);
  const GroupSpan span = SpanOf(headers, text_.count());
  const int count = static_cast<int>(lines.size());
  if (span.count + 1 > kMaxRecords || span.text_records + count + 1 > kMaxRecords ||
      span.highest >= kHighestNumber) {
    return 0;
  }
  const platform::ClockReading now = clock_->Now();
  MessageHeader h = header;
  h.version = 2;
  h.deleted = false;
  h.replies = 0;
  // A message tossed from a network keeps the stamp it was written with.
  const bool stamped = !header.post_date.empty() && !header.post_time.empty();
  h.post_date = h.recv_date = stamped ? header.post_date : now.date;
  h.post_time = h.recv_time = stamped ? header.post_time : now.time;
  h.number = span.highest + 1;
  h.first_line = static_cast<std::int16_t>(span.text_records + 1);
  for (int i = 0; i < count; ++i) {
    text_.Write(span.text_records + 1 + i, lines[static_cast<std::size_t>(i)]);
  }
  text_.Write(span.text_records + count + 1, kEndOfText);
  headers_.Write(span.count + 1, h);
  return h.number;
}

void Group::Sync() {
  text_.Sync();
  headers_.Sync();
}

PointerLookup FindPointer(platform::FileSystem& files, std::string_view group,
                          std::string_view user_id) {
  const PointerLog log = PointerLog::Open(HostPath(files, std::string(group) + ".ptr"), true);
  PointerLookup lookup;
  lookup.participants = std::min(log.count(), kMaxRecords);
  while (lookup.position < lookup.participants) {
    PointerRecord record = log.Read(++lookup.position);
    if (text::Trim(record.user_id) == user_id) {
      lookup.found = true;
      lookup.record = std::move(record);
      break;
    }
  }
  return lookup;
}

int StorePointer(platform::FileSystem& files, platform::Clock& clock, std::string_view group,
                 const PointerRecord& record) {
  PointerLog log = PointerLog::Open(HostPath(files, std::string(group) + ".ptr"), true);
  // Found or appended under the append lock, so that no two lines append
  // into the same place and nobody gets two records.
  int all = 0;
  const platform::FileLock lock = log.LockAppend(clock, all);
  const int count = std::min(all, kMaxRecords);
  const std::string id = text::Trim(record.user_id);
  int position = 1;
  while (position <= count && text::Trim(log.Read(position).user_id) != id) ++position;
  log.Write(position, record);
  return count;
}

HeaderFormat ReadHeaderFormat(platform::FileSystem& files, std::string_view file_name) {
  const std::string name(file_name);
  auto path = files.Resolve(name);
  if (!path) return HeaderFormat::kFileError;
  platform::RecordFile file;
  if (file.Open(*path, true) != 0) return HeaderFormat::kFileError;
  if (file.Length() < 2) {
    file.Close();
    files.Remove(name);
    return HeaderFormat::kGood;
  }
  unsigned char bytes[2] = {0, 0};
  const int error = file.ReadAt(0, bytes, 2);
  file.Close();
  if (error != 0) return HeaderFormat::kFileError;
  return GetInt16(bytes) == 2 ? HeaderFormat::kGood : HeaderFormat::kOutdated;
}

}  // namespace messages
