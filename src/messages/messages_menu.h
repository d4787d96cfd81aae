// The message base as the main line reaches it.
#pragma once

#include <string_view>

namespace session { struct Board; }

namespace messages {

// Opens a message group's files (the MAIN group at start-up).
void OpenGroup(session::Board& board, std::string_view group);
void MessagesMenu(session::Board& board);
// The mail-waiting notice of log-on and of the "$" hot key.
void ShowMailWaiting(session::Board& board);

}  // namespace messages
