// The SysOp's function keys F1 to F10 while the board runs.
#pragma once

#include <string_view>

#include "core/board.h"
#include "io/terminal.h"

namespace session {

using core::Board;

void HandleFunctionKey(Board& board, int key);

// Text on the local screen only, highlighted, optionally after an empty line.
void ConsoleNote(const io::Terminal& t, std::string_view text, bool blank_first);

}  // namespace session
