#include "extras/extras_menus.h"

// Bulletins, polls and doors join the board in their own steps; until then
// their MAIN menu choices return at once.
namespace extras {

void BulletinsMenu(core::Board&) {}
void PollsMenu(core::Board&) {}
void DoorsMenu(core::Board&) {}

}  // namespace extras
