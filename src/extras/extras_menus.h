// The MAIN menu's BULLETINS, POLLS and DOORS commands.
#pragma once

namespace core {
struct Board;
}

namespace extras {

// MENU.BLT, then the bulletins the caller names or numbers.
void BulletinsMenu(core::Board& board);
// MENU.POL, then the questionnaires the caller names; the answers of each
// visit are appended to the poll's response file.
void PollsMenu(core::Board& board);
// The doors of DOORS.INI the caller may open, and the one he picks.
void DoorsMenu(core::Board& board);

}  // namespace extras
