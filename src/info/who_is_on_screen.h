// The INFO menu's Who on a board of several lines: each line with who is on
// it, what he is doing and since when, from ONLINE.LOG.
#pragma once

#include <string>
#include <vector>

#include "store/who_is_on.h"

namespace core {
struct Board;
}

namespace info {

// The list's lines (after its title): a heading, then lines 1 to `lines` and
// any line above them whose run lives. `today` tells a log-on of today
// (shown by its time) from an older one (by its date); `own` is this line.
std::vector<std::string> WhoIsOnLines(const std::vector<store::LineRecord>& records, int lines,
                                      int own, std::string_view today);
void ShowWhoIsOn(core::Board& board);

}  // namespace info
