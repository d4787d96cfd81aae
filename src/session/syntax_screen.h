// The syntax screen of "/?": the switches, exit codes, system files and the
// display-file commands, five pages on the local console.
#pragma once

#include "core/board.h"

namespace session {

using core::Board;

void ShowSyntaxScreen(Board& board);

}  // namespace session
