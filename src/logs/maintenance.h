// The start-up's daily maintenance check and the WAITING directory.
#pragma once

namespace session { struct Board; }

namespace logs {

// The date check of OPTIMIZE.LOG and, when due, the maintenance run.
void OptimizeSystem(session::Board& board);
// Creates WAITING when it is missing; an existing one is no error.
void MakeWaitingDirectory(session::Board& board);

}  // namespace logs
