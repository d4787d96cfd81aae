// The message base as the main line reaches it: the MESSAGES menu, the
// GROUPS menu with its scan of GROUP.INI, and the POINTERS command.
#pragma once

#include <optional>
#include <string_view>

#include "lists/numbered_list.h"

namespace core {
struct Board;
}

namespace messages {

// Makes the group current, its files open (the MAIN group at start-up).
void OpenGroup(core::Board& board, std::string_view group);
void MessagesMenu(core::Board& board);
// The mail-waiting notice of log-on and of the "$" hot key.
void ShowMailWaiting(core::Board& board);

// Selection 0 lists the groups; n >= 1 makes group n current (1 is MAIN,
// the others one scan of GROUP.INI) and returns it, its value the name of
// its files; nothing when the list was shown or the group is not available.
std::optional<lists::Listed> SelectGroup(core::Board& board, int selection);
void GroupsMenu(core::Board& board, int selection);
void PointersCommand(core::Board& board);

}  // namespace messages
