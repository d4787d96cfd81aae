// The display-file engine: bulletins, screens, questionnaires, file listings
// and mail-waiting lists shown line by line with paging, the "~" commands
// written into them, and ANSI lines passed to the local screen to render.
#pragma once

#include <string_view>

#include "io/reply.h"

namespace core {
struct Board;
}

namespace io {

// Shows the file `name` unless `skip_date` is today. A missing or unusable
// file shows, asks and logs nothing. With `prompt_at_end` and no abort, the
// display ends with "Press any key" (reserved_lines 0) or a More check that
// counts the caller's `reserved_lines` still to come. Returns the flags it
// leaves: whether the caller aborted (cleared after a questionnaire). It
// takes the whole board for the text-file opener below it.
Keys ShowDisplayFile(core::Board& board, std::string_view skip_date, std::string_view name,
                     bool prompt_at_end, int reserved_lines);

}  // namespace io
