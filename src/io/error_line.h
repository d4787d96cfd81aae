// The error line that other operations show ("ERROR:  " + text, with a bell,
// logged and printed with /ER) and the debug trace of /DE.
#pragma once

#include <string_view>

namespace core { struct Board; }

namespace io {

// "ERROR:  " + text: shown with a bell and logged, or (shown false) logged only.
void ShowErrorLine(core::Board& board, std::string_view text, bool shown);
// /DE only: "DEBUG:  " + text to NODE.LOG.
void DebugTrace(core::Board& board, std::string_view text);

}  // namespace io
