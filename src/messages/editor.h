// WRITE: the gate, line entry with its ruler and word wrap, and the WRITE
// menu's line editor (List, Insert, Delete, Edit, Add, Remind) until the
// message is sent or discarded.
#pragma once

#include "messages/draft.h"

namespace core {
struct Board;
}

namespace messages {

// Composes a message with the presets of `draft` (a non-empty addressee
// name comes from REPLY and skips To: and Re:). True when it was posted.
bool WriteMessage(core::Board& board, Draft draft);

// The 78-column ruler for the tab setting.
std::string Ruler(int tab_setting);

// The editing commands, also used on their own by the tests.
void EnterLines(core::Board& board, Draft& draft);
void ListLines(core::Board& board, const Draft& draft, int first, int last, bool numbered,
               bool ask);
void InsertLines(core::Board& board, Draft& draft);
void DeleteLines(core::Board& board, Draft& draft);
void EditLines(core::Board& board, Draft& draft);
void WriteMenu(core::Board& board, Draft& draft);

}  // namespace messages
