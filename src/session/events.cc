#include "session/events.h"

#include "io/output.h"
#include "io/prompt_input.h"
#include "modem/modem_control.h"
#include "session/console_keys.h"
#include "session/program_end.h"

namespace session {

namespace {

// The session timer's expiry: the carrier wait after a ring ends as NO
// CARRIER; a caller on line is warned once, then cut off a minute later.
void SessionTimerExpired(Board& board) {
  if (!board.call.SomebodyOnLine()) modem::NoCarrier(board);
  io::RemoveInputCursor(board);
  io::Out(board, "");
  if (!board.call.one_minute_warned) {
    board.call.one_minute_warned = true;
    io::Out(board, "ONE MINUTE LEFT~b");
    StartSessionTimer(board, 1, true);
    return;
  }
  io::Out(board, "TIME LIMIT EXPIRED~n");
  ProgramEnd(board, true, 0);
}

}  // namespace

void ServiceEvents(Board& board) {
  platform::Console& console = board.os.console;
  EventState& events = board.events;
  while (std::optional<platform::Key> key = console.ReadKey()) {
    if (key->kind == platform::Key::Kind::kFunction) {
      if (events.keys_enabled) events.pending_keys.push_back(key->function);
    } else {
      board.input.local_keys.push_back(key->ch);
    }
  }
  while (!events.pending_keys.empty()) {
    int key = events.pending_keys.front();
    events.pending_keys.pop_front();
    HandleFunctionKey(board, key);
  }
  if (events.timer_armed && board.os.clock.Monotonic() >= events.timer_deadline) {
    events.timer_armed = false;
    SessionTimerExpired(board);
  }
}

void IdleWait(Board& board) {
  ServiceEvents(board);
  board.os.clock.Sleep(5);
}

void StartSessionTimer(Board& board, int amount, bool in_minutes) {
  double seconds = in_minutes ? amount * 60.0 : amount;
  if (seconds < 1) seconds = 5;
  board.events.timer_armed = true;
  board.events.timer_deadline = board.os.clock.Monotonic() + seconds;
}

void StopSessionTimer(Board& board) { board.events.timer_armed = false; }

void Pause(Board& board, double seconds, bool interruptible) {
  const double target = board.os.clock.Monotonic() + seconds;
  while (board.os.clock.Monotonic() < target) {
    if (interruptible) {
      if (!io::PollKey(board, false).empty()) return;
    } else {
      ServiceEvents(board);
    }
    board.os.clock.Sleep(5);
  }
}

}  // namespace session
