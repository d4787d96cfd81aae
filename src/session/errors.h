// The report of an error the board did not expect: the counter, the error
// line with its detail, and where the run goes on; and the units that report
// an error of their own before the main line hears of it.
#pragma once

#include <string>
#include <string_view>

#include "core/board.h"
#include "core/error_context.h"
#include "core/run_control.h"

namespace session {

using core::Board;

// Counts the report, shows "ERROR:  " + the message and the detail line, and
// either returns (the run goes on at the MAIN menu) or ends the run.
void ReportError(Board& board, int number, int line, int device_code, std::string_view device,
                 std::string_view unit);
void ReportError(Board& board, const core::BoardError& error, std::string_view unit);
// "(Error 53 at line number 812 in SUB3 module)", with the device under /DE.
std::string ErrorDetail(Board& board, int number, int line, int device_code,
                        std::string_view device, std::string_view unit);

// Runs one menu of a unit other than the main line. An error there is
// reported for that unit and then reaches the main line as error 200.
template <typename Body>
void RunUnit(Board& board, std::string_view unit, Body&& body) {
  try {
    body();
  } catch (const core::BoardError& error) {
    ReportError(board, error, unit);
    throw core::BoardError(200);
  }
}

}  // namespace session
