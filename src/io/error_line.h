// The error line that other operations show ("ERROR:  " + text, with a bell,
// logged and printed with /ER).
#pragma once

#include <string_view>

namespace core { struct Board; }

namespace io {

// "ERROR:  " + text: shown with a bell and logged, or (shown false) logged only.
void ShowErrorLine(core::Board& board, std::string_view text, bool shown);

}  // namespace io
