#include "users/settings_menu.h"

namespace users {

// The caller's settings join the board with the user database.
void SettingsMenu(core::Board&) {}

}  // namespace users
