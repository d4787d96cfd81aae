// The start-up's daily maintenance check and the WAITING directory.
#pragma once

namespace core { struct Board; }

namespace logs {

// The date check of OPTIMIZE.LOG and, when due, the maintenance run.
void OptimizeSystem(core::Board& board);
// Creates WAITING when it is missing; an existing one is no error.
void MakeWaitingDirectory(core::Board& board);

}  // namespace logs
