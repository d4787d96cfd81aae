// The output writer: every text a caller or the SysOp sees goes through Out,
// to the local console and, while a caller is connected, to the line. A code
// after the first "~" says how the line ends and whether NODE.LOG gets it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "io/terminal.h"

namespace io {

// (visible text, code): the code is everything after the first "~".
std::pair<std::string, std::string> SplitCode(std::string_view text);

void Out(const Terminal& t, std::string_view text);
// Text a caller typed, made safe to show to somebody else: control codes
// (C0, DEL and the 8-bit C1 codes) are shown as `cat -v` shows them ("^E",
// "^?", "M-^[") instead of reaching that person's terminal as commands.
std::string ControlsMadeVisible(std::string_view text);
void Bell(const Terminal& t);

// Local console only.
void LocalBright(const Terminal& t, std::string_view text);
void LocalNotice(const Terminal& t, std::string_view text, bool blank_first);
void LocalReverse(const Terminal& t, std::string_view text);
void ClearScreen(const Terminal& t);
// Row above 0: remembers the cursor and moves to (row, column); else moves back.
void SaveCursor(const Terminal& t, int row, int column);
// Sets the console to the normal text colour on the background.
void NormalColour(const Terminal& t);

}  // namespace io
