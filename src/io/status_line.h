// The SysOp's status line on row 25 of the console: a text in reverse video,
// cleared, and drawn again after the screen was cleared.
#pragma once

#include <string_view>

#include "io/terminal.h"

namespace io {

// " " + text + " " in reverse video, centred on the status line.
void ShowStatus(const Terminal& t, std::string_view text);
void ClearStatus(const Terminal& t);
// Draws the status line again after the screen was cleared.
void RedrawStatus(const Terminal& t);

}  // namespace io
