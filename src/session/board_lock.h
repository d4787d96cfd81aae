// The board-wide lock through a run of a board of several lines (/SH), so
// that the daily maintenance runs once, on an idle board: BOARD.LCK held
// exclusively while the start-up repairs what a cut-short rebuild or scroll
// left and decides about (and runs) the maintenance, shared while the line
// works on the board's files, and let go while it waits at READY. Without
// /SH a run is the only line and none of this happens (veko --maintenance
// takes the lock all the same).
//
// Whoever takes the lock from an idle board takes it exclusively first and
// repairs (the user database, every group) before it shares it: a line that
// was killed in its maintenance left the lock free and its files half put in
// place, and no call may work on them before they are whole again.
//
// The lock never waits in the system: a refusal is tried again with pauses
// while the console keys are serviced. The order is always the board lock
// first, then at most the lock of one file. Nothing here depends on one
// machine: the lock is a record lock on a file, which NFS carries too.
#pragma once

#include "core/board.h"

namespace session {

// Before the start-up looks at the board's files: the lock exclusively when
// no other line is on. While others are, and the maintenance is due (or
// forced by /OP), the line goes off hook and waits until their calls have
// ended (for kWaitForIdleBoard seconds at most; then the maintenance is
// postponed to a later start-up; veko --maintenance postpones it at once);
// else it takes the lock shared, waiting out another line's maintenance.
void EnterBoard(core::Board& board);
// The rest of the start-up beside the other lines: exclusive becomes shared.
void ShareBoard(core::Board& board);
// At READY: the lock is let go while the line waits for a call.
void LetBoardGo(core::Board& board);
// A call comes (rung or local): the lock shared again, waiting out another
// line's maintenance. True when it had been let go, so that what the line
// keeps open (the current group) may have been replaced meanwhile.
bool HoldBoardForCall(core::Board& board);

// The longest a start-up waits for the other lines' calls to end before a
// due maintenance is postponed.
inline constexpr double kWaitForIdleBoard = 600;

}  // namespace session
