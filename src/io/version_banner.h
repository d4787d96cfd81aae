// The version line at the console: white on blue (on black for a monochrome
// screen or /MO), whatever the screen switch says, when the board hands the
// console to a batch file with the screen off and when the run ends; to the
// caller too from the INFO menu.
#pragma once

#include "io/terminal.h"

namespace io {

void ShowVersionBanner(const Terminal& t, bool to_caller, bool to_log);

}  // namespace io
