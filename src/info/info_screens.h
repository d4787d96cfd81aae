// The fixed screens: the INFO menu (with Who on a board of several lines),
// the HELP keys screen, copyright, description and program information.
#pragma once

#include <string>
#include <string_view>

#include "io/terminal.h"

namespace info {

// The INFO menu; on a board of several lines it has Who, which reads the
// lines' records and so takes the board.
void InfoMenu(core::Board& board);
void ShowKeysHelp(const io::Terminal& t);
void ShowCopyright(const io::Terminal& t, bool pause);
void ShowDescription(const io::Terminal& t);
void ShowProgramInfo(const io::Terminal& t);

// The build date as MM-DD-YYYY: the build's own date when it was given
// (MM-DD-YYYY or YYYY-MM-DD), else the compiler's "Mmm dd yyyy".
std::string BuildDate(std::string_view given, std::string_view compiler_date);

}  // namespace info
