// The caller's SETTINGS menu: his names, place, password and terminal
// settings, changed in the current user record and the session copies
// together and written to USER.LOG when he leaves the menu.
#pragma once

#include <string_view>

namespace core {
struct Board;
}

namespace users {

void SettingsMenu(core::Board& board);

// A typed setting read as a number (rounded; beyond 16 bits out of range):
// the number when within min to max, else the default.
int SettingNumber(std::string_view text, int min, int max, int default_value);

}  // namespace users
