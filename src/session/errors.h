// Error handling: the report of an error the board did not expect, the error
// line of other operations, the debug trace of /DE, and the error-context code
// that tells the handler which failure the running step expects.
#pragma once

#include <string>
#include <string_view>

#include "session/board.h"
#include "session/run_control.h"

namespace session {

std::string ErrorText(int number);

// Counts the report, shows "ERROR:  " + the message and the detail line, and
// either returns (the run goes on at the MAIN menu) or ends the run.
void ReportError(Board& board, int number, int line, int device_code,
                 std::string_view device, std::string_view unit);
void ReportError(Board& board, const BoardError& error, std::string_view unit);
// "(Error 53 at line number 812 in SUB3 module)", with the device under /DE.
std::string ErrorDetail(Board& board, int number, int line, int device_code,
                        std::string_view device, std::string_view unit);
// "ERROR:  " + text: shown with a bell and logged, or (shown false) logged only.
void ShowErrorLine(Board& board, std::string_view text, bool shown);
// /DE only: "DEBUG:  " + text to NODE.LOG.
void DebugTrace(Board& board, std::string_view text);

// Sets the error-context code for one step and puts the code that was in
// force back afterwards (0 outside any such step).
class ErrorContext {
 public:
  ErrorContext(Board& board, int code) : board_(board), saved_(board.errors.context) {
    board_.errors.context = code;
  }
  ~ErrorContext() { board_.errors.context = saved_; }
  ErrorContext(const ErrorContext&) = delete;
  ErrorContext& operator=(const ErrorContext&) = delete;

 private:
  Board& board_;
  int saved_;
};

// The handler's decision for an error raised in the running step: true when
// the step may go on (the expected failure), false when it must be reported.
// Applies the agreed recoveries (the file-ok flag, the context code 1).
bool AbsorbError(Board& board, int number);

// Runs one menu of a unit other than the main line. An error there is
// reported for that unit and then reaches the main line as error 200.
template <typename Body>
void RunUnit(Board& board, std::string_view unit, Body&& body) {
  try {
    body();
  } catch (const BoardError& error) {
    ReportError(board, error, unit);
    throw BoardError(200);
  }
}

}  // namespace session
