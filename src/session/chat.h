// The caller's page of the SysOp, the chat between the two, and the page of
// a reserved call at the program end.
#pragma once

#include "core/board.h"

namespace session {

using core::Board;

// forced: started by F6 twice; else the caller's page from the MAIN menu.
void Chat(Board& board, bool forced);

enum class PageEnd { kUnanswered, kCallerEscaped, kSysopEscaped };
// "Paging SysOp..." with a dot and a bell a second until either side
// presses an escape key; every key pressed meanwhile is the page's.
PageEnd PageSysop(Board& board, int beeps);
void ReservationPage(Board& board);

}  // namespace session
