// The start-up's daily maintenance: the date check of OPTIMIZE.LOG and, once
// a day (or at every start-up with /OP), the optimization run: DAILY.BAT,
// the user database regrouped and sorted, the message groups scrolled.
// Also the WAITING directory.
//
// OPTIMIZE.LOG holds one line, the date MM-DD-YYYY on which the last run
// ended, followed by CR LF. It is written beside (OPTIMIZE.NEW) and renamed
// into place, so it is always either the old date or the new one.
#pragma once

namespace core {
struct Board;
}

namespace session {

// The date check and, when due, the maintenance run; `scroll_limit` is the
// MESSAGE_SCROLL_RATE handed on to the group scrolling. On a board of
// several lines both happen only while this line holds the board-wide lock
// exclusively (see board_lock.h); otherwise nothing is decided or written.
void OptimizeSystem(core::Board& board, int scroll_limit);
// A first look, without the lock, changing nothing: whether the date check
// would find the run due (/OP, or OPTIMIZE.LOG holding another date). The
// decision itself is made again under the lock.
bool MaintenanceLooksDue(core::Board& board);
// OPTIMIZE.LOG now holds today's date.
void WriteOptimizeDate(core::Board& board);
// Creates WAITING when it is missing; an existing one is no error.
void MakeWaitingDirectory(core::Board& board);

}  // namespace session
