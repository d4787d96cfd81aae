// What NODE.LOG shows of itself, for the writer below (logs/node_log.h),
// which reaches these through the session hooks: "Flushing NODE.LOG
// buffer..." when its buffer is written out, and a dot for every 25 lines
// written, counted across flushes and group scrolls.
#pragma once

#include "io/terminal.h"

namespace io {

void ShowNodeLogFlushBegins(const Terminal& t);
// `dot_counter`: the lines counted toward the next dot (NODE.LOG's own count).
void ShowNodeLogFlushEnds(const Terminal& t, int& dot_counter, int lines);

}  // namespace io
