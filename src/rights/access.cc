#include "rights/access.h"

#include <cmath>
#include <string>

#include "core/board.h"
#include "core/events.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "logs/node_log.h"
#include "text/text.h"

namespace rights {

using core::Board;

namespace {

constexpr int kPasswordLength = 25;

}  // namespace

int SessionMinutes(Board& board) {
  double now = board.os.clock.Now().seconds_since_midnight;
  if (now < board.call.logon_time) now += 86399.9;  // the session ran past midnight
  return static_cast<int>(std::llround(now - board.call.logon_time) / 60);
}

int MinutesLeft(Board& board) {
  const core::UserRecord& user = board.call.user;
  const int left = user.access_level - SessionMinutes(board) - user.minutes_today;
  return left >= 0 && left <= 1440 ? left : 0;
}

SessionTimerStopped::SessionTimerStopped(Board& board) : board_(board) {
  core::StopSessionTimer(board_);
}

SessionTimerStopped::~SessionTimerStopped() {
  core::StartSessionTimer(board_, MinutesLeft(board_), true);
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

bool PasswordGate(Board& board, std::string_view kind, std::string_view name, std::string_view what,
                  std::string_view password, int& failures) {
  logs::WriteNodeLog(board, "Requested " + text::Upper(kind) + " for access to:");
  logs::WriteNodeLog(board, "[ " + std::string(name) + " ]");
  io::Out(board, "");
  io::Out(board, "*** This " + text::Upper(what) + " is PASSWORD PROTECTED ***");
  io::Out(board, "");
  io::Out(board, "Please enter " + text::Upper(what) + " password:  ~;");
  board.input.echo_mask = true;
  const std::string entry = io::PromptInput(board, kPasswordLength).typed;
  board.input.echo_mask = false;
  io::Out(board, "");
  const bool correct = text::Upper(entry) == text::Upper(password);
  if (correct) {
    failures = 0;
    io::Out(board, "Password CORRECT!~n");
  } else {
    ++failures;
    // The entry is shown masked and left out of the log.
    io::Out(board, "Password [ " + std::string(entry.size(), '*') + " ] INCORRECT!");
    io::Bell(board);
    logs::WriteNodeLog(board, "Password [  ] INCORRECT!");
  }
  if (failures >= 3) {
    io::Out(board, "");
    io::Out(board, "SECURITY VIOLATION~b");
    core::EndRun(board, false, 0);
  }
  return correct;
}

}  // namespace rights
