// The board's side of the line, once the port is open (modem/modem_control.h
// opens it): text-mode writes, reads that watch the carrier, and the carrier.
// A carrier lost during a call ends the run through the session hooks.
#pragma once

#include <string>
#include <string_view>

namespace core { struct Board; }

namespace line {

// True with /IG; else the carrier-detect line.
bool CarrierPresent(core::Board& board);
// The carrier-detect line itself, whatever /IG says (the two call
// synchronisation checks read this one).
bool CarrierLine(core::Board& board);
// Everything waiting at the port; ends the run with "DROPPED CARRIER" (the
// session's CarrierLost hook) when the carrier is gone during a remote call.
std::string ReadComInput(core::Board& board);
void FlushComInput(core::Board& board);
// Sends text in text mode: a line feed follows every carriage return.
void ComWrite(core::Board& board, std::string_view text);
// What the line still holds of the board's output goes out now: the board
// is about to wait (a pause).
void FlushComOutput(core::Board& board);
// Sends the board's escape sequence to the modem as it is.
void ComWriteEscape(core::Board& board, std::string_view sequence);

}  // namespace line
