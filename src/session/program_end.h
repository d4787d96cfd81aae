// The single way out of a run: the caller's accounting, the modem released,
// NODE.LOG flushed, the version line, and the exit code.
#pragma once

#include "core/board.h"

namespace session {

using core::Board;

// Never returns: throws RunEnded for main to exit with the code.
[[noreturn]] void ProgramEnd(Board& board, bool farewell, int exit_code);

}  // namespace session
