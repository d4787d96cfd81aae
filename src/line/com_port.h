// The board's side of the line, once the port is open (modem/modem_control.h
// opens it): text-mode writes, reads that watch the carrier, and the carrier.
// A carrier lost during a call ends the run through the session hooks.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/events.h"

namespace line {

// What the line's reads and writes use of the board: the port, the switches
// (/IG, /RE), the call's flags and the port's number, the error context, the
// waits, and NODE.LOG for the line's own notes.
struct Line {
  // A caller that holds the whole board hands it on as it stands; a board
  // converts to its line wherever the line is asked for.
  Line(core::Board& board);  // NOLINT(google-explicit-constructor)

  platform::Port& port;
  const core::Switches& switches;
  const core::CallState& call;
  const core::Settings& settings;
  const core::ErrorState& errors;
  core::Events events;
  std::function<void(std::string_view)> log;  // one line of NODE.LOG
};

// True with /IG; else the carrier-detect line.
bool CarrierPresent(const Line& line);
// The carrier-detect line itself, whatever /IG says (the two call
// synchronisation checks read this one).
bool CarrierLine(const Line& line);
// Everything waiting at the port; ends the run with "DROPPED CARRIER" (the
// session's CarrierLost hook) when the carrier is gone during a remote call.
std::string ReadComInput(const Line& line);
void FlushComInput(const Line& line);
// Sends text in text mode: a line feed follows every carriage return.
void ComWrite(const Line& line, std::string_view text);
// What the line still holds of the board's output goes out now: the board
// is about to wait (a pause).
void FlushComOutput(const Line& line);
// Sends the board's escape sequence to the modem as it is.
void ComWriteEscape(const Line& line, std::string_view sequence);

}  // namespace line
