#include "session/events.h"

#include "core/events.h"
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
    core::StartSessionTimer(board, 1, true);
    return;
  }
  io::Out(board, "TIME LIMIT EXPIRED~n");
  ProgramEnd(board, true, 0);
}

}  // namespace

void HandleEvents(Board& board) {
  platform::Console& console = board.os.console;
  core::EventState& events = board.events;
  while (std::optional<platform::Key> key = console.ReadKey()) {
    if (key->kind == platform::Key::Kind::kFunction) {
      if (events.keys_enabled) events.pending_keys.push_back(key->function);
    } else {
      board.input.local_keys.push_back(key->ch);
    }
  }
  if (events.held > 0) return;  // serviced once the records are written
  while (!events.pending_keys.empty()) {
    int key = events.pending_keys.front();
    events.pending_keys.pop_front();
    io::ResultsKept kept(board);
    HandleFunctionKey(board, key);
  }
  if (events.timer_armed && board.os.clock.Monotonic() >= events.timer_deadline) {
    events.timer_armed = false;
    SessionTimerExpired(board);
  }
  if (events.idle && !board.call.SomebodyOnLine()) events.idle();
}

}  // namespace session
