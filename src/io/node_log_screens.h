// What NODE.LOG shows of itself, for the writer below (logs/node_log.h),
// which reaches these through the session hooks: "Flushing NODE.LOG
// buffer..." when its buffer is written out, and a dot for every 25 lines
// written, counted across flushes and group scrolls.
#pragma once

namespace core { struct Board; }

namespace io {

void ShowNodeLogFlushBegins(core::Board& board);
void ShowNodeLogFlushEnds(core::Board& board, int lines);

}  // namespace io
