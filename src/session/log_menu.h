// The SysOp's LOG menu: this line's NODE.LOG listed backwards or forwards, and
// deleted.
#pragma once

#include <string_view>

namespace core {
struct Board;
}

namespace session {

void LogMenu(core::Board& board);
// "b" lists from the newest record back, "f" from the oldest on.
void ShowNodeLog(core::Board& board, std::string_view direction);
// The SysOp's delete of NODE.LOG, after a yes.
void DeleteNodeLog(core::Board& board);

}  // namespace session
