#include "users/logon.h"

#include <cmath>

#include "io/display_file.h"
#include "io/output.h"
#include "io/prompts.h"
#include "io/text.h"
#include "logs/node_log.h"
#include "session/board.h"
#include "session/program_end.h"

namespace users {

using session::Board;

// Until the user database is in, the console session goes straight to the
// MAIN menu as a caller known for today.
void LogInAndAdmit(Board& board) {
  UserRecord& user = board.call.user;
  user.screen_length = 23;
  user.backspacing = -1;
  user.tab_setting = 8;
  io::ShowDisplayFile(board, "", "login.blt", true, 1);
  const platform::ClockReading now = board.os.clock.Now();
  user.last_on_date = now.date;
  user.last_on_time = now.time;
  user.access_level = static_cast<std::int16_t>(board.settings.new_user_access);
  board.call.last_on = "Today";
  board.call.logon_time = now.seconds_since_midnight;
}

void AnnounceLogon(Board&) {}

void ConfirmLogOff(Board& board) {
  io::YesNo(board, "Log off");
  if (board.input.answer != "y") return;
  io::ShowDisplayFile(board, "", "goodbye.blt", true, 0);
  session::ProgramEnd(board, true, 0);
}

int SessionMinutes(Board& board) {
  double now = board.os.clock.Now().seconds_since_midnight;
  if (now < board.call.logon_time) now += 86399.9;  // the session ran past midnight
  return static_cast<int>(std::llround(now - board.call.logon_time) / 60);
}

int MinutesLeft(Board& board) {
  const UserRecord& user = board.call.user;
  const int left = user.access_level - SessionMinutes(board) - user.minutes_today;
  return left >= 0 && left <= 1440 ? left : 0;
}

void StoreDailyAccounting(Board& board) {
  logs::WriteNodeLog(board, "Time used:" + io::BlankNum(SessionMinutes(board)) + " minute(s)");
}

bool HasLevel(Board& board, LevelTest kind, int level) {
  const int own = board.call.user.security_level;
  if (kind == LevelTest::kPlain) return own >= level;
  if (own == 998 || own == 999) return true;
  return board.Has("/MA") ? own == level : own >= level;
}

std::string_view SysopTitle(Board& board) {
  return board.call.user.security_level == 998 ? "CoSysOp" : "SysOp";
}

}  // namespace users
