// The message base as the main line reaches it: the MESSAGES menu, the
// GROUPS menu with its scan of GROUP.INI, and the POINTERS command.
#pragma once

#include <string_view>

namespace core {
struct Board;
}

namespace messages {

// Makes the group current, its files open (the MAIN group at start-up).
void OpenGroup(core::Board& board, std::string_view group);
void MessagesMenu(core::Board& board);
// The mail-waiting notice of log-on and of the "$" hot key.
void ShowMailWaiting(core::Board& board);

// One scan of GROUP.INI: selection 0 lists the groups, n >= 1 tries to make
// group n current. Returns true when the group was changed.
bool SelectGroup(core::Board& board, int selection);
void GroupsMenu(core::Board& board, int selection);
void PointersCommand(core::Board& board);

}  // namespace messages
