// CALL.LOG: the count of calls answered, one line of digits and CR LF.
#pragma once

#include <cstdint>

#include "store/text_file.h"

namespace core {
struct Board;
}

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

// Counts one call and writes it: the count the file holds now (`count` when
// there is none) plus one, which stops at the largest 32-bit number rather
// than turn negative, into `count` and the file. Under /SH the whole of it
// holds CALL.LCK, so that two lines never give out one number; its lock is
// tried again for one round of the retry and never asks (a call is being
// answered). 0, or the board error that stopped it (70: the lock was not
// had; "CALL.LOG file locked:  retry aborted" is logged). A failed write is
// thrown as a board error.
int CountCall(const store::TextFiles& files, std::int32_t& count);

// The board's CALL.LOG. kRead sets board.call.stored_call_count (a missing
// file leaves it, 0 at first, and creates nothing) and makes the call number
// that count; kCountCall counts this call in the call number and the file
// (this call's number is the one written, also when other lines counted
// calls since the start-up). The file-ok flag tells whether it went.
void CallLogFile(core::Board& board, CallLogMode mode);

}  // namespace modem
