// The caller's SETTINGS menu.
#pragma once

namespace core { struct Board; }

namespace users {

void SettingsMenu(core::Board& board);

}  // namespace users
