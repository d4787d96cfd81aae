// What a run of a board of several lines (/SH) holds of the board as a
// whole: the board-wide lock, which keeps the daily maintenance and the
// repair of a cut-short rebuild or scroll off a board that other lines use.
#pragma once

#include "platform/file_lock.h"

namespace core {

// The board-wide lock file in the board directory; it is never renamed or
// deleted, and holds no data. The lines, veko --maintenance and the network
// passes all take it.
inline constexpr const char* kBoardLockFile = "board.lck";

struct SharingState {
  // Exclusively while the start-up repairs, decides about and runs the daily
  // maintenance (and whenever a line takes the lock from an idle board, for
  // the repair alone); shared while the line works on the board's files (the
  // rest of its start-up, and its call from the answer to the end of the
  // run); not at all while it waits at READY, so that a line waiting for a
  // call keeps no other from its maintenance.
  platform::BoardLock board_lock;
  // veko --maintenance takes the lock with or without /SH: a SysOp may run it
  // beside lines that are on.
  bool maintenance_command = false;
  // The maintenance was due but other lines stayed in their calls.
  bool maintenance_postponed = false;
};

}  // namespace core
