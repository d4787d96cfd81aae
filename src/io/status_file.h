// SCREEN.LOG and SPEAKER.LOG, and the local screen switch.
#pragma once

#include <string>
#include <string_view>

namespace core { struct Board; }

namespace io {

// The flag on the file's first line; a missing file gives true and is created so.
bool ReadStatusFile(core::Board& board, std::string_view name);
void WriteStatusFile(core::Board& board, std::string_view name, bool state);
// Toggles the screen from `state`, rewrites SCREEN.LOG, clears; returns "ON" or "OFF".
std::string SwitchScreen(core::Board& board, bool state);
// The colour set for the screen state and the /CO and /MO switches.
void ApplyScreenColours(core::Board& board);

}  // namespace io
