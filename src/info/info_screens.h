// The fixed screens: the INFO menu, the HELP keys screen, copyright,
// description and program information.
#pragma once

#include <string>
#include <string_view>

#include "io/terminal.h"

namespace info {

void InfoMenu(const io::Terminal& t);
void ShowKeysHelp(const io::Terminal& t);
void ShowCopyright(const io::Terminal& t, bool pause);
void ShowDescription(const io::Terminal& t);
void ShowProgramInfo(const io::Terminal& t);

// The build date as MM-DD-YYYY: the build's own date when it was given
// (MM-DD-YYYY or YYYY-MM-DD), else the compiler's "Mmm dd yyyy".
std::string BuildDate(std::string_view given, std::string_view compiler_date);

}  // namespace info
