// CALL.LOG: the count of calls answered, one line of digits and CR LF.
#pragma once

#include <cstdint>

#include "store/text_file.h"

namespace core { struct Board; }

namespace modem {

enum class CallLogMode {
  kRead,       // at start-up: the count into the call number
  kCountCall,  // at answer: one call more, written to the file
};

// Reads the count the file holds into `count`: 0, or the board error of the
// open (53 when there is no file). A file with no line in it is board error
// 62, "Input past end of file"; a number too large for 32 bits is skipped
// like every overflow, and `count` keeps what it held.
int ReadCallCount(const store::TextFiles& files, std::int32_t& count);

// Counts one call in `count` and writes the new count; it stops at the
// largest 32-bit number rather than turn negative. 0, or the board error of
// an open that failed (70: its lock retry was given up). A failed write is
// thrown as a board error.
int CountCall(const store::TextFiles& files, std::int32_t& count);

// The board's CALL.LOG. kRead sets board.call.stored_call_count (a missing
// file leaves it, 0 at first, and creates nothing) and makes the call number
// that count; kCountCall counts this call in the call number and the file.
// The file-ok flag tells whether the file could be opened.
void CallLogFile(core::Board& board, CallLogMode mode);

}  // namespace modem
