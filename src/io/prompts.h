// The single-key prompts of paged output, the yes/no question, and the pause.
#pragma once

#include <string>
#include <string_view>

#include "io/reply.h"
#include "io/terminal.h"

namespace io {

// Shows the prompt, waits up to 300 seconds for one key; Answer = the key in
// lower case (empty after the time-out), which is also returned.
std::string OneKeyPrompt(const Terminal& t, std::string_view prompt);
// Called after each displayed line: counts it and asks "More" at a full
// screen. Returns the flags it leaves, with the key answered at the prompt
// (none when none was shown).
Keys MorePrompt(const Terminal& t, int& line_counter, bool force_read);
// Returns the flags it leaves, with the key pressed.
Keys PressAnyKey(const Terminal& t);
// Console only, no time limit (the syntax screen).
void LocalPressAnyKey(const Terminal& t);
// Asks until "y" or "n"; CR or ESC mean no. True for yes (Answer "y").
bool YesNo(const Terminal& t, std::string_view question);
// The same, returning the reply that ended it (the answer "n" after CR or
// ESC, whose flag it keeps).
Reply YesNoReply(const Terminal& t, std::string_view question);
// Listings reserve the lines they print after their last item.
void AddOnLast(int index, int last, int& counter, int extra);
// Waits the given seconds, servicing the events; when interruptible, any
// key ends the wait early. Returns that key (none when the wait ran its
// time) with the flags as they stand.
Keys Pause(const Terminal& t, double seconds, bool interruptible);

}  // namespace io
