#include "users/user_file.h"

#include <vector>

#include "core/board.h"
#include "core/run_control.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "text/text.h"
#include "users/password_hash.h"
#include "users/user_db_recovery.h"

namespace users {

namespace {

constexpr int kSearchChunk = 128;  // records read at once by the search

UserLog OpenRecordFile(core::Board& board, std::string_view name) {
  return UserLog::Open(UserDbPath(board, name), true);
}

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

UserLog OpenUserLog(core::Board& board) {
  // Under /SH only the board lock's exclusive holder repairs: another line's
  // files beside USER.LOG may be a maintenance at work.
  if (board.AloneOnBoard()) RecoverUserDatabase(board);
  return OpenRecordFile(board, kUserLogName);
}

UserLog OpenUserBak(core::Board& board) { return OpenRecordFile(board, kUserBakName); }

void SaveCurrentUser(core::Board& board, UserLog& log, bool moved) {
  core::CallState& call = board.call;
  if (call.user_number < 1) return;
  if (moved) {
    core::UserRecord old_slot = call.user;
    old_slot.deleted = -1;
    log.Write(call.user_number, old_slot);
    call.user.deleted = 0;
    call.user_number = log.count() + 1;
  }
  log.Write(call.user_number, call.user);
}

void SaveCurrentUser(core::Board& board, bool moved) {
  UserLog log = OpenUserLog(board);
  SaveCurrentUser(board, log, moved);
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
  if (!ran) return {0, false, {}, std::move(found.name_hash)};  // stopped: not found
  return found;
}

FoundUser FindUser(core::Board& board, std::string_view first, std::string_view last,
                   std::string_view password, SearchDisplay display) {
  const bool shown = display == SearchDisplay::kShown;
  UserLog log = OpenUserLog(board);
  if (shown) {
    io::Out(board, "");
    io::Out(board, "Checking" + text::BlankNum(log.count()) + " users...~;");
  }
  std::function<bool()> before_each;
  if (shown) {
    before_each = [&board] {
      if (io::PollKey(board, false).abort) return false;
      io::Out(board, ".~;");
      return true;
    };
  }
  FoundUser found = SearchUserLog(log, LoadUserIndex(board), first, last, password, before_each,
                                  board.call.local_mode);
  if (found.number > 0) {
    board.call.user = found.record;
    board.call.user_number = found.number;
  } else {
    const platform::ClockReading now = board.os.clock.Now();
    FillUnknownCaller(board.call.user, now.date, now.time);
    board.call.user_number = 0;
  }
  if (shown) io::Out(board, "");
  return found;
}

void ShowUserTags(core::Board& board, const core::UserRecord& record) {
  if (record.deleted != 0) io::Out(board, " (Deleted)~;");
  if (record.access_level == 0) io::Out(board, " (Locked out)~;");
  switch (record.security_level) {
    case 999: io::Out(board, " (SysOp)~;"); break;
    case 998: io::Out(board, " (CoSysOp)~;"); break;
    case 997: io::Out(board, " (Super User)~;"); break;
    case 996: io::Out(board, " (Preferred User)~;"); break;
    case 995: io::Out(board, " (Visiting SysOp)~;"); break;
    case -1: io::Out(board, " (Net User)~;"); break;
    default: break;
  }
  io::Out(board, "");
}

}  // namespace users
