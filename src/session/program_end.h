// The single way out of a run: the caller's accounting, the modem released,
// NODE.LOG flushed, the version line, and the exit code.
#pragma once

#include "session/board.h"

namespace session {

// Never returns: throws RunEnded for main to exit with the code.
[[noreturn]] void ProgramEnd(Board& board, bool farewell, int exit_code);

}  // namespace session
