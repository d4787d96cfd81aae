// The SysOp's SYSTEM menu, reached from the MAIN menu's Quit at level 998 and up.
#pragma once

namespace core {
struct Board;
}

namespace session {

void SystemMenu(core::Board& board);

}  // namespace session
