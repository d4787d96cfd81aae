#include "users/current_user.h"

#include <functional>

#include "core/board.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "text/text.h"
#include "users/user_db_recovery.h"

namespace users {

namespace {

// A rebuild or sort cut short is finished or undone only by a run alone on
// the board (no /SH, or the board-wide lock held exclusively): with other
// lines about, a USER.TMP or USER.NEW may be one that is being written now,
// and the recovery would delete it under its writer.
void RecoverWhenAlone(core::Board& board) {
  if (board.AloneOnBoard()) RecoverUserDatabase(board);
}

}  // namespace

UserFile OpenUserFile(core::Board& board) {
  RecoverWhenAlone(board);
  return UserFile::Open(board.os.files, board.os.clock, kUserLogName);
}

UserLog OpenUserLog(core::Board& board) {
  RecoverWhenAlone(board);
  return UserLog::Open(UserDbPath(board, kUserLogName), true);
}

UserLog OpenUserBak(core::Board& board) {
  return UserLog::Open(UserDbPath(board, kUserBakName), true);
}

void TakeCurrentUser(core::Board& board, int number, const core::UserRecord& record) {
  core::CallState& call = board.call;
  call.user_number = number;
  call.user = record;
  call.user_as_stored = record;
}

void SaveCurrentUser(core::Board& board, bool moved) {
  core::CallState& call = board.call;
  if (call.user_number < 1) return;
  UserFile file = OpenUserFile(board);
  int number = call.user_number;
  const core::UserRecord stored = moved ? file.Move(number, call.user_as_stored, call.user)
                                        : file.Update(number, call.user_as_stored, call.user);
  TakeCurrentUser(board, number, stored);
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
  FoundUser found = SearchUserLog(log, LoadUserIndex(board.os.files), first, last, password,
                                  before_each, board.call.local_mode);
  if (found.number > 0) {
    TakeCurrentUser(board, found.number, found.record);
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
    case 999:
      io::Out(board, " (SysOp)~;");
      break;
    case 998:
      io::Out(board, " (CoSysOp)~;");
      break;
    case 997:
      io::Out(board, " (Super User)~;");
      break;
    case 996:
      io::Out(board, " (Preferred User)~;");
      break;
    case 995:
      io::Out(board, " (Visiting SysOp)~;");
      break;
    case -1:
      io::Out(board, " (Net User)~;");
      break;
    default:
      break;
  }
  io::Out(board, "");
}

}  // namespace users
