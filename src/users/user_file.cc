#include "users/user_file.h"

#include <algorithm>
#include <vector>

#include "core/run_control.h"
#include "text/text.h"
#include "users/password_hash.h"

namespace users {

namespace {

constexpr int kSearchChunk = 128;  // records read at once by the search

bool IsDeleted(const unsigned char* raw) { return raw[2] == 0xFF && raw[3] == 0xFF; }

// The name field at `raw` (up to its CR) equals `upper`, compared upper-cased.
bool NameEquals(const unsigned char* raw, std::string_view upper) {
  std::size_t length = 0;
  while (length < 26 && raw[length] != '\r') ++length;
  if (length != upper.size()) return false;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = raw[i];
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
    if (c != static_cast<unsigned char>(upper[i])) return false;
  }
  return true;
}

// A window of consecutive records, refilled as the search moves on.
class RecordWindow {
 public:
  explicit RecordWindow(const UserLog& log) : log_(log), bytes_(kSearchChunk * kUserRecordSize) {}

  const unsigned char* Get(int number) {
    if (number < first_ || number >= first_ + size_) {
      first_ = number;
      size_ = std::min(kSearchChunk, log_.count() - number + 1);
      log_.ReadRaw(first_, size_, bytes_.data());
    }
    return bytes_.data() + static_cast<std::size_t>(number - first_) * kUserRecordSize;
  }

 private:
  const UserLog& log_;
  std::vector<unsigned char> bytes_;
  int first_ = 0;
  int size_ = 0;
};

}  // namespace

UserFile UserFile::Open(platform::FileSystem& files, platform::Clock& clock,
                        std::string_view name) {
  const auto path = files.Resolve(name);
  if (!path) throw core::BoardError(64);  // Bad file name
  return UserFile(UserLog::Open(*path, true), clock);
}

int UserFile::Register(const core::UserRecord& record, std::string_view typed_password,
                       int searched, bool& already) {
  already = false;
  int count = 0;
  const platform::FileLock lock = log_.LockAppend(*clock_, count);
  const std::string upper_first = text::Upper(record.first_name);
  const std::string upper_last = text::Upper(record.last_name);
  for (int p = std::max(searched, 0) + 1; p <= count; ++p) {
    unsigned char raw[kUserRecordSize];
    log_.ReadRaw(p, 1, raw);
    if (IsDeleted(raw) || !NameEquals(raw + 12, upper_first) || !NameEquals(raw + 38, upper_last)) {
      continue;
    }
    const core::UserRecord stored = DecodeUserRecord(raw);
    if (stored.password == record.password || VerifyPassword(stored.password, typed_password)) {
      already = true;
      return p;
    }
  }
  log_.Write(count + 1, record);
  return count + 1;
}

core::UserRecord UserFile::Change(int number,
                                  const std::function<bool(core::UserRecord&)>& change) {
  const platform::FileLock lock = log_.LockRecord(*clock_, number);
  const core::UserRecord stored = log_.Read(number);
  core::UserRecord changed = stored;
  if (!change(changed)) return stored;
  log_.Write(number, changed);
  return changed;
}

core::UserRecord UserFile::Update(int number, const core::UserRecord& before,
                                  const core::UserRecord& after) {
  return Change(number, [&](core::UserRecord& stored) {
    CarryChanges(before, after, stored);
    return true;
  });
}

core::UserRecord UserFile::Move(int& number, const core::UserRecord& before,
                                const core::UserRecord& after) {
  // The old record is held from its reading to its marking; the append
  // lock only while the copy is added. Nobody takes the two the other way
  // round.
  const platform::FileLock old_record = log_.LockRecord(*clock_, number);
  core::UserRecord stored = log_.Read(number);
  CarryChanges(before, after, stored);
  stored.deleted = 0;
  int moved_to = 0;
  {
    const platform::FileLock append = log_.LockAppend(*clock_, moved_to);
    ++moved_to;
    log_.Write(moved_to, stored);
  }
  core::UserRecord old_slot = stored;
  old_slot.deleted = -1;
  log_.Write(number, old_slot);
  number = moved_to;
  return stored;
}

namespace {

// The records a search examines, in order: `before` (may be empty) runs
// before each step and stops the walk by returning false (then the result is
// false), `visit` gets each record number and ends the walk by returning false.
bool WalkRange(const IndexRange& range, int n, const std::function<bool()>& before,
               const std::function<bool(int)>& visit) {
  int p = range.start;
  int end_marker = range.end_marker;
  while (n > 0 && p != n) {
    if (before && !before()) return false;
    ++p;
    if (p == end_marker) {
      end_marker = 0;
      p = range.tail;
    }
    if (p > n || !visit(p)) break;
  }
  return true;
}

}  // namespace

FoundUser SearchUserLog(const UserLog& log, const UserIndex& index, std::string_view first,
                        std::string_view last, std::string_view password,
                        const std::function<bool()>& before_each, bool at_console) {
  const int n = log.count();
  // An index from some other USER.LOG (blocks starting past its end) could
  // hide users: then the whole file is searched.
  const IndexRange range =
      LookUpUserIndex(index.entry[25] > n + 1 ? WholeFileIndex() : index, first);
  const std::string upper_first = text::Upper(first);
  const std::string upper_last = text::Upper(last);
  // The records of the name are found and their passwords checked first,
  // quietly; then the walk the caller sees (a dot per record) runs to the
  // record found or to the end. So a name that has an account and one that
  // has none cost the same, and the pause of the digest comes at the same
  // place: one digest per salt (the accounts of a name share one), one spent
  // when none was computed.
  RecordWindow window(log);
  PasswordCheck check(password);
  FoundUser found;
  found.searched = n;
  WalkRange(range, n, {}, [&](int p) {
    const unsigned char* raw = window.Get(p);
    if (IsDeleted(raw) || !NameEquals(raw + 12, upper_first) || !NameEquals(raw + 38, upper_last)) {
      return true;
    }
    core::UserRecord record = DecodeUserRecord(raw);
    if (found.name_hash.empty() && IsHashed(record.password)) found.name_hash = record.password;
    // A record without a password (a board's first SysOp can be shipped so)
    // is found by its names alone at the console, never from the line.
    const bool matches = record.password.empty() ? at_console : check.Matches(record.password);
    if (!matches) return true;
    // A plain password, or a salt of its own, is stored again with the name's.
    found.needs_rehash = !IsHashed(record.password) || !SameSalt(record.password, found.name_hash);
    found.number = p;
    found.record = std::move(record);
    return false;
  });
  check.SpendOneDigest();
  const bool ran = WalkRange(range, n, before_each, [&](int p) { return p != found.number; });
  if (!ran) return {0, false, {}, std::move(found.name_hash), n};  // stopped: not found
  return found;
}

}  // namespace users
