#include "store/alone_on_board.h"

#include "core/board.h"

namespace store {

bool AloneOnBoard(const core::Board& board) { return !board.Has("/SH"); }

}  // namespace store
