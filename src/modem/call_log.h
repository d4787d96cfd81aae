// CALL.LOG: the count of calls answered, one line of digits and CR LF.
#pragma once

namespace core { struct Board; }

namespace modem {

// 'i' reads the count into board.call.stored_call_count and
// board.call.call_number (a missing file leaves the stored count, 0 at first,
// and creates nothing; a file with nothing in it is error 62, "Input past end
// of file"). 'o' counts one call and rewrites the file as the number, CR LF.
// The file is opened through store::OpenTextFile, so /SH locks and retries.
void CallLogFile(core::Board& board, char mode);

}  // namespace modem
