#include "echo/identity_file.h"

#include <algorithm>

#include "platform/mail_folder.h"
#include "store/record_fields.h"

namespace echo {

using store::GetInt16;
using store::GetInt32;
using store::GetText;
using store::PutInt16;
using store::PutInt32;
using store::PutText;

namespace {

constexpr int kPresent = 1;
constexpr int kTossed = 2;
constexpr int kOriginWidth = 24;
// A sanity bound: a group holds at most 32,767 messages, so a file far
// longer is one the daily clean-up has not seen for years.
constexpr std::int64_t kMaxRecords = std::int64_t{1} << 22;

}  // namespace

std::string StoredId(std::string_view value) {
  std::string id(value.substr(0, kMsgIdWidth));
  while (!id.empty() && id.back() == ' ') id.pop_back();
  return id;
}

void IdentityCodec::Encode(const IdentityRecord& record, unsigned char* out) {
  const Identity& i = record.identity;
  PutInt32(out + 0, i.number);
  PutInt16(out + 4, static_cast<std::int16_t>((record.present ? kPresent : 0) |
                                              (i.from_network ? kTossed : 0)));
  PutText(out + 6, kOriginWidth, i.origin);
  PutText(out + 30, kMsgIdWidth, i.msgid);
  PutText(out + 110, kMsgIdWidth, i.reply);
  for (int b = 0; b < 8; ++b) out[190 + b] = static_cast<unsigned char>((i.key >> (8 * b)) & 0xFF);
  PutText(out + 198, 2, "");
}

IdentityRecord IdentityCodec::Decode(const unsigned char* in) {
  IdentityRecord record;
  const int flags = GetInt16(in + 4);
  record.present = (flags & kPresent) != 0;
  record.identity.number = GetInt32(in + 0);
  record.identity.from_network = (flags & kTossed) != 0;
  record.identity.origin = GetText(in + 6, kOriginWidth);
  record.identity.msgid = GetText(in + 30, kMsgIdWidth);
  record.identity.reply = GetText(in + 110, kMsgIdWidth);
  for (int b = 7; b >= 0; --b) record.identity.key = (record.identity.key << 8) | in[190 + b];
  return record;
}

IdentityFile IdentityFile::Open(const std::filesystem::path& path) {
  return IdentityFile(store::RecordLog<IdentityCodec>::Open(path, true));
}

std::int32_t IdentityFile::First() const {
  return log_.count() == 0 ? 0 : log_.Read(1).identity.number;
}

std::optional<Identity> IdentityFile::Load(std::int32_t number) const {
  const std::int64_t record = std::int64_t{number} - First() + 1;
  if (log_.count() == 0 || record < 1 || record > log_.count()) return std::nullopt;
  const IdentityRecord found = log_.Read(static_cast<int>(record));
  // A record out of its place (a file damaged elsewhere) holds no identity.
  if (!found.present || found.identity.number != number) return std::nullopt;
  return found.identity;
}

bool IdentityFile::Save(const Identity& identity, std::int32_t lowest) {
  const std::int32_t first =
      log_.count() == 0 ? std::min(std::max(lowest, 1), identity.number) : First();
  const std::int64_t record = std::int64_t{identity.number} - first + 1;
  if (record < 1 || record > kMaxRecords) return false;
  for (std::int64_t gap = log_.count() + 1; gap < record; ++gap) {
    IdentityRecord blank;
    blank.identity.number = static_cast<std::int32_t>(first + gap - 1);
    log_.Write(static_cast<int>(gap), blank);
  }
  IdentityRecord stored{identity, true};
  stored.identity.msgid = StoredId(identity.msgid);
  stored.identity.reply = StoredId(identity.reply);
  log_.Write(static_cast<int>(record), stored);
  return true;
}

std::vector<Identity> IdentityFile::All() const {
  std::vector<Identity> all;
  const int count = log_.count();
  constexpr int kChunk = 256;
  std::vector<unsigned char> raw(static_cast<std::size_t>(kChunk) * kIdentitySize);
  for (int first = 1; first <= count; first += kChunk) {
    const int n = std::min(kChunk, count - first + 1);
    log_.ReadRaw(first, n, raw.data());
    for (int i = 0; i < n; ++i) {
      IdentityRecord r =
          IdentityCodec::Decode(raw.data() + static_cast<std::size_t>(i) * kIdentitySize);
      if (r.present) all.push_back(std::move(r.identity));
    }
  }
  return all;
}

int CompactIdentityFile(const std::filesystem::path& path, std::int32_t lowest) {
  const std::optional<std::string> bytes = platform::ReadSmallFile(path, std::size_t{1} << 30);
  if (!bytes) return 0;  // nothing to compact
  const std::size_t whole = bytes->size() / kIdentitySize * kIdentitySize;
  std::size_t keep_from = 0;
  for (; keep_from < whole; keep_from += kIdentitySize) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes->data()) + keep_from;
    if (GetInt32(at) >= lowest) break;
  }
  if (keep_from == 0 && whole == bytes->size()) return 0;
  return platform::ReplaceContents(path,
                                   std::string_view(*bytes).substr(keep_from, whole - keep_from));
}

}  // namespace echo
