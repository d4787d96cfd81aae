// The single-key prompts of paged output and the yes/no question.
#pragma once

#include <string_view>

namespace session { struct Board; }

namespace io {

// A menu as every menu of the board looks: an empty line, the title, an
// empty line, the line of commands with the ": " prompt; then the answer of
// at most 2 characters (Answer, and the abort flag for ESC).
void AskMenu(session::Board& board, std::string_view title, std::string_view commands);

// Shows the prompt, waits up to 300 seconds for one key; Answer = the key.
void OneKeyPrompt(session::Board& board, std::string_view prompt);
// Called after each displayed line: counts it and asks "More" at a full screen.
void MorePrompt(session::Board& board, int& line_counter, bool force_read);
void PressAnyKey(session::Board& board);
// Console only, no time limit (the syntax screen).
void LocalPressAnyKey(session::Board& board);
// Asks until "y" or "n"; CR or ESC mean no. Callers test Answer == "y".
void YesNo(session::Board& board, std::string_view question);
// Listings reserve the lines they print after their last item.
void AddOnLast(int index, int last, int& counter, int extra);

}  // namespace io
