// The terminal: what io's operations use of the board to show text to the
// caller and the SysOp and to read what they type. The console, the line,
// the clock and the printer, the input and screen state, the switches, the
// call's flags and the caller's screen settings, the events, and NODE.LOG.
#pragma once

#include <functional>
#include <string_view>

#include "core/events.h"
#include "line/com_port.h"

namespace io {

struct Terminal {
  // Built from the board in this one place. A caller that holds the whole
  // board hands it on as it stands: a board converts to its terminal
  // wherever a terminal is asked for.
  Terminal(core::Board& board);  // NOLINT(google-explicit-constructor)

  platform::Console& console;
  platform::Clock& clock;
  platform::Printer& printer;  // the /ER copy of the error lines
  line::Line line;
  core::Events events;
  core::InputState& input;
  core::ScreenState& screen;
  const core::Switches& switches;
  // Who is on line, and the caller's tab setting, screen length and
  // backspacing.
  const core::CallState& call;

  bool Has(std::string_view text) const { return switches.Has(text); }
  // What the caller does now ("MAIN menu"), for who is on on a board of
  // several lines.
  std::function<void(std::string_view)> doing;

  // One line of NODE.LOG, with its code after the "~" as the writer takes it.
  void Log(std::string_view text) const { line.log(text); }
};

}  // namespace io
