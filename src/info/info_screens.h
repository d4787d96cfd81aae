// The fixed screens: the INFO menu (with Who on a board of several lines),
// the HELP keys screen, copyright, description and program information.
#pragma once

#include <string>
#include <string_view>

namespace core { struct Board; }

namespace info {

void InfoMenu(core::Board& board);
void ShowKeysHelp(core::Board& board);
void ShowCopyright(core::Board& board, bool pause);
void ShowDescription(core::Board& board);
void ShowProgramInfo(core::Board& board);

// The build date as MM-DD-YYYY: the build's own date when it was given
// (MM-DD-YYYY or YYYY-MM-DD), else the compiler's "Mmm dd yyyy".
std::string BuildDate(std::string_view given, std::string_view compiler_date);

}  // namespace info
