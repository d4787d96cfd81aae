// The message base as the main line reaches it.
#pragma once

#include <string_view>

namespace core { struct Board; }

namespace messages {

// Opens a message group's files (the MAIN group at start-up).
void OpenGroup(core::Board& board, std::string_view group);
void MessagesMenu(core::Board& board);
// The mail-waiting notice of log-on and of the "$" hot key.
void ShowMailWaiting(core::Board& board);

}  // namespace messages
