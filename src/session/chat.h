// The caller's page of the SysOp, the chat between the two, and the page of
// a reserved call at the program end.
#pragma once

#include "io/terminal.h"

namespace session {

// forced: started by F6 twice; else the caller's page from the MAIN menu.
void Chat(const io::Terminal& t, bool forced);

enum class PageEnd { kUnanswered, kCallerEscaped, kSysopEscaped };
// "Paging SysOp..." with a dot and a bell a second until either side
// presses an escape key; every key pressed meanwhile is the page's.
PageEnd PageSysop(const io::Terminal& t, int beeps);
void ReservationPage(const io::Terminal& t);

}  // namespace session
