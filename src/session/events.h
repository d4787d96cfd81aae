// The event service: console function keys and the session timer, serviced
// between the board's steps and in every wait loop.
#pragma once

#include "session/board.h"

namespace session {

// Moves waiting console keys into the input queue, runs the handlers of
// function keys pressed, and fires the session timer when it is due.
void ServiceEvents(Board& board);
// One pass of a wait loop: the event service, then a short sleep.
void IdleWait(Board& board);

// Arms the one session timer; an amount below 1 second becomes 5 seconds.
void StartSessionTimer(Board& board, int amount, bool in_minutes);
void StopSessionTimer(Board& board);

// Waits the given seconds; when interruptible, any key ends the wait early.
void Pause(Board& board, double seconds, bool interruptible);

}  // namespace session
