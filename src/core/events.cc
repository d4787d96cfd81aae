#include "core/events.h"

#include "core/run_control.h"
#include "core/session_hooks.h"

namespace core {

void ServiceEvents(Board& board) {
  if (board.hooks != nullptr) board.hooks->ServiceEvents();
}

void IdleWait(Board& board) {
  ServiceEvents(board);
  board.os.clock.Sleep(5);
}

void EndRun(Board& board, bool farewell, int exit_code) {
  if (board.hooks != nullptr) board.hooks->EndRun(farewell, exit_code);
  throw RunEnded{exit_code};
}

void StartSessionTimer(Board& board, int amount, bool in_minutes) {
  double seconds = in_minutes ? amount * 60.0 : amount;
  if (seconds < 1) seconds = 5;
  board.events.timer_armed = true;
  board.events.timer_deadline = board.os.clock.Monotonic() + seconds;
}

void StopSessionTimer(Board& board) { board.events.timer_armed = false; }

}  // namespace core
