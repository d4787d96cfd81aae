// The caller's SETTINGS menu and the SysOp's SYSTEM menu.
#pragma once

namespace session { struct Board; }

namespace users {

void SettingsMenu(session::Board& board);
void SystemMenu(session::Board& board);

}  // namespace users
