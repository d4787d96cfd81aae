// The caller's page of the SysOp, the chat between the two, and the page of
// a reserved call at the program end.
#pragma once

#include "session/board.h"

namespace session {

void Chat(Board& board, bool forced);
// Beeps with the page dots until either side presses an escape key; returns
// true when the escape came from the local keyboard.
bool PageSysop(Board& board, int beeps);
void ReservationPage(Board& board);

}  // namespace session
