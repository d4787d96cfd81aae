// Reads the system settings of VEKO.INI (core/settings.h) at start-up.
#pragma once

namespace core {
struct Board;
}

namespace config {

// Reads VEKO.INI into the board's settings, or ends the run when it is
// missing. Every line but a comment goes to the debug trace, a key ending in
// "PASSWORD=" without its value.
void LoadSystemSettings(core::Board& board);

}  // namespace config
