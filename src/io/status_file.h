// SCREEN.LOG and SPEAKER.LOG, and the local screen switch.
#pragma once

#include <string>
#include <string_view>

#include "io/terminal.h"

namespace io {

// The files take the whole board for the text-file opener below them.
// The flag on the file's first line; a missing file gives true and is created so.
bool ReadStatusFile(core::Board& board, std::string_view name);
void WriteStatusFile(core::Board& board, std::string_view name, bool state);
// Toggles the screen from `state`, rewrites SCREEN.LOG, clears; returns "ON" or "OFF".
std::string SwitchScreen(core::Board& board, bool state);
// The colour set for the screen state and the /CO and /MO switches.
void ApplyScreenColours(const Terminal& t);

}  // namespace io
