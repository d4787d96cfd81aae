// CALL.LOG: the count of calls answered, one line of digits and CR LF.
#pragma once

namespace session { struct Board; }

namespace logs {

// 'i' reads the count into board.call.call_number (a missing file gives 0);
// 'o' counts one call and rewrites the file.
void CallLogFile(session::Board& board, char mode);

}  // namespace logs
