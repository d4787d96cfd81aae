// The SysOp's function keys F1 to F10 and the status line on row 25.
#pragma once

#include <string_view>

#include "session/board.h"

namespace session {

void HandleFunctionKey(Board& board, int key);

// " " + text + " " in reverse video, centred on the status line.
void ShowStatus(Board& board, std::string_view text);
void ClearStatus(Board& board);
// Draws the status line again after the screen was cleared.
void RedrawStatus(Board& board);
// Text on the local screen only, highlighted, optionally after an empty line.
void ConsoleNote(Board& board, std::string_view text, bool blank_first);

}  // namespace session
