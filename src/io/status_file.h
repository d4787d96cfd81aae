// SCREEN.LOG and SPEAKER.LOG, and the local screen switch.
#pragma once

#include <string>
#include <string_view>

namespace session { struct Board; }

namespace io {

// The flag on the file's first line; a missing file gives true and is created so.
bool ReadStatusFile(session::Board& board, std::string_view name);
void WriteStatusFile(session::Board& board, std::string_view name, bool state);
// Toggles the screen from `state`, rewrites SCREEN.LOG, clears; returns "ON" or "OFF".
std::string SwitchScreen(session::Board& board, bool state);
// The colour set for the screen state and the /CO and /MO switches.
void ApplyScreenColours(session::Board& board);

}  // namespace io
