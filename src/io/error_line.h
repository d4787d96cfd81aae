// The error line that other operations show ("ERROR:  " + text, with a bell,
// logged and printed with /ER).
#pragma once

#include <string_view>

#include "io/terminal.h"

namespace io {

// "ERROR:  " + text: shown with a bell and logged, or (shown false) logged only.
void ShowErrorLine(const Terminal& t, std::string_view text, bool shown);

}  // namespace io
