// The syntax screen of "/?": the switches, exit codes, system files and the
// display-file commands, five pages on the local console; and the help of
// `veko --help`, made from the same list of switches.
#pragma once

#include <string>

#include "core/board.h"

namespace session {

using core::Board;

void ShowSyntaxScreen(Board& board);
// The text of `veko --help`: usage, the options, every switch (also those
// the syntax screen leaves out) and the exit codes.
std::string CommandLineHelp();

}  // namespace session
