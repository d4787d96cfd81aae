// The session timer's arming, the idle pass of every wait loop, and the
// lower rooms' door to the session hooks (see session_hooks.h): the event
// service, the lock retry's question, what NODE.LOG shows, the carrier loss
// and the end of the run.
#pragma once

#include <string_view>

#include "core/board.h"

namespace core {

// What the event service and the wait loops use of the board: the clock,
// the console and the port a wait looks at, the console keys and the session
// timer, and the session's hooks.
struct Events {
  // A caller that holds the whole board hands it on as it stands; a board
  // converts to its events wherever they are asked for.
  Events(Board& board)  // NOLINT(google-explicit-constructor)
      : clock(board.os.clock),
        console(board.os.console),
        port(board.os.port),
        state(board.events),
        hooks(board.hooks) {}

  platform::Clock& clock;
  platform::Console& console;
  platform::Port& port;
  EventState& state;
  SessionHooks* hooks;  // nullptr: no session (the rooms' own tests)
};

// Runs the console keys and the session timer (nothing without hooks).
void ServiceEvents(const Events& events);
// One pass of a wait loop: the event service, then WaitForInput.
void IdleWait(const Events& events);
// Waits until something comes on the line or at the console, or until the
// session timer or the line's own timers are due (every wait loop calls
// it), and at the latest until `until` (monotonic seconds).
void WaitForInput(const Events& events, double until);
// The same with no limit of the caller's own (a tenth of a second at most).
void WaitForInput(const Events& events);
// Ends the run through the session (ProgramEnd); without hooks it unwinds
// straight to the caller of the run with the exit code.
[[noreturn]] void EndRun(const Events& events, bool farewell, int exit_code);
// The caller's carrier is gone: the session says so and ends the run;
// without hooks the run unwinds at once, as EndRun's does.
[[noreturn]] void CarrierLost(const Events& events);
// The lock retry's question under /SH, asked by the session: true to try
// again (without hooks: false, the open gives up).
bool AskRetryLocked(const Events& events, std::string_view question);
// What NODE.LOG has to show, shown by the session (nothing without hooks).
void NodeLogFlushBegins(const Events& events);
void NodeLogFlushEnds(const Events& events, int lines);
void NodeLogRefused(const Events& events, std::string_view reason);

// While one lives, the function keys and the session timer wait: a write of
// several records (a message's text and its header) is never cut between its
// records by F8, the time limit or a chat. Keys still reach the input queue,
// so a question asked meanwhile (the lock retry) can be answered.
class EventsHeld {
 public:
  explicit EventsHeld(const Events& events) : state_(events.state) { ++state_.held; }
  ~EventsHeld() { --state_.held; }
  EventsHeld(const EventsHeld&) = delete;
  EventsHeld& operator=(const EventsHeld&) = delete;

 private:
  EventState& state_;
};

// Arms the one session timer; an amount below 1 second becomes 5 seconds.
void StartSessionTimer(const Events& events, int amount, bool in_minutes);
void StopSessionTimer(const Events& events);

}  // namespace core
