// The single-key prompts of paged output, the yes/no question, and the pause.
#pragma once

#include <string>
#include <string_view>

namespace core { struct Board; }

namespace io {

// Shows the prompt, waits up to 300 seconds for one key; Answer = the key in
// lower case (empty after the time-out), which is also returned.
std::string OneKeyPrompt(core::Board& board, std::string_view prompt);
// Called after each displayed line: counts it and asks "More" at a full screen.
void MorePrompt(core::Board& board, int& line_counter, bool force_read);
void PressAnyKey(core::Board& board);
// Console only, no time limit (the syntax screen).
void LocalPressAnyKey(core::Board& board);
// Asks until "y" or "n"; CR or ESC mean no. True for yes (Answer "y").
bool YesNo(core::Board& board, std::string_view question);
// Listings reserve the lines they print after their last item.
void AddOnLast(int index, int last, int& counter, int extra);
// Waits the given seconds, servicing the events; when interruptible, any
// key ends the wait early.
void Pause(core::Board& board, double seconds, bool interruptible);

}  // namespace io
