// The caller's record written to NODE.LOG at every log-on and after the
// SETTINGS menu saved changes. The password is never among its lines.
#pragma once

namespace core {
struct Board;
}

namespace users {

void LogUserRecord(core::Board& board);

}  // namespace users
