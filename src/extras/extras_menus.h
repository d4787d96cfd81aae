// Bulletins, polls and doors as the main line reaches them.
#pragma once

namespace core { struct Board; }

namespace extras {

void BulletinsMenu(core::Board& board);
void PollsMenu(core::Board& board);
void DoorsMenu(core::Board& board);

}  // namespace extras
