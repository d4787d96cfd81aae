// A test board with the file library's files: FILES.INI, PROTOCOL.INI and
// the area directories, for the scenario tests of the FILES menu commands.
#pragma once

#include <string>

#include "testing/test_board.h"

namespace testing_support {

// FILES.INI lines joined with CR LF.
std::string Ini(std::initializer_list<std::string> lines);

// Areas: 1 "General" in files/general (a FILES.LST with two entries),
// 2 "Games" in files/games (one entry), 3 "Secret" in files/secret behind the
// password "OPEN", and 4 "Staff" at level 500. Protocols 1 Xmodem (X) and
// 2 Zmodem (Z). Uploads go to files/general.
void WriteLibrary(TestBoard& t);

// The caller's side of the console so far, with CR LF as "\n".
std::string Shown(TestBoard& t);

}  // namespace testing_support
