// Bulletins, polls and doors as the main line reaches them.
#pragma once

namespace session { struct Board; }

namespace extras {

void BulletinsMenu(session::Board& board);
void PollsMenu(session::Board& board);
void DoorsMenu(session::Board& board);

}  // namespace extras
