// The event service: console function keys and the session timer, serviced
// between the board's steps and in every wait loop (through the hooks).
#pragma once

#include "core/board.h"

namespace session {

using core::Board;

// The event service behind core::ServiceEvents: moves waiting console keys
// into the input queue, runs the handlers of function keys pressed, and
// fires the session timer when it is due. A handler's dialogue leaves the
// input results as they were.
void HandleEvents(Board& board);

}  // namespace session
