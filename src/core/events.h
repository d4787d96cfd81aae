// The session timer's arming, the idle pass of every wait loop, and the
// lower rooms' door to the session hooks (see session_hooks.h): the event
// service, the lock retry's question, what NODE.LOG shows, the carrier loss
// and the end of the run.
#pragma once

#include <string_view>

#include "core/board.h"

namespace core {

// Runs the console keys and the session timer (nothing without hooks).
void ServiceEvents(Board& board);
// One pass of a wait loop: the event service, then WaitForInput.
void IdleWait(Board& board);
// Waits until something comes on the line or at the console, or until the
// session timer or the line's own timers are due (every wait loop calls
// it), and at the latest until `until` (monotonic seconds).
void WaitForInput(Board& board, double until);
// The same with no limit of the caller's own (a tenth of a second at most).
void WaitForInput(Board& board);
// Ends the run through the session (ProgramEnd); without hooks it unwinds
// straight to the caller of the run with the exit code.
[[noreturn]] void EndRun(Board& board, bool farewell, int exit_code);
// The caller's carrier is gone: the session says so and ends the run;
// without hooks the run unwinds at once, as EndRun's does.
[[noreturn]] void CarrierLost(Board& board);
// The lock retry's question under /SH, asked by the session: true to try
// again (without hooks: false, the open gives up).
bool AskRetryLocked(Board& board, std::string_view question);
// What NODE.LOG has to show, shown by the session (nothing without hooks).
void NodeLogFlushBegins(Board& board);
void NodeLogFlushEnds(Board& board, int lines);
void NodeLogRefused(Board& board, std::string_view reason);

// While one lives, the function keys and the session timer wait: a write of
// several records (a message's text and its header) is never cut between its
// records by F8, the time limit or a chat. Keys still reach the input queue,
// so a question asked meanwhile (the lock retry) can be answered.
class EventsHeld {
 public:
  explicit EventsHeld(Board& board) : board_(board) { ++board_.events.held; }
  ~EventsHeld() { --board_.events.held; }
  EventsHeld(const EventsHeld&) = delete;
  EventsHeld& operator=(const EventsHeld&) = delete;

 private:
  Board& board_;
};

// Arms the one session timer; an amount below 1 second becomes 5 seconds.
void StartSessionTimer(Board& board, int amount, bool in_minutes);
void StopSessionTimer(Board& board);

}  // namespace core
