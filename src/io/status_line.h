// The SysOp's status line on row 25 of the console: a text in reverse video,
// cleared, and drawn again after the screen was cleared.
#pragma once

#include <string_view>

namespace core { struct Board; }

namespace io {

// " " + text + " " in reverse video, centred on the status line.
void ShowStatus(core::Board& board, std::string_view text);
void ClearStatus(core::Board& board);
// Draws the status line again after the screen was cleared.
void RedrawStatus(core::Board& board);

}  // namespace io
