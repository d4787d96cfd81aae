// Whether this run is the only one on its board directory: the recoveries of
// a rebuild cut short (USER.LOG's, a group's scroll) run only then, since
// with other lines about the files they find may be another line's work
// under way.
#pragma once

namespace core { struct Board; }

namespace store {

// For now a run without /SH is alone, and a run with it is taken to share
// the board with others.
bool AloneOnBoard(const core::Board& board);

}  // namespace store
