// The error-context code that tells the handler which failure the running
// step expects, the handler's verdict on such a failure, and the texts of the
// board's error numbers.
#pragma once

#include <string>

#include "core/board.h"
#include "core/run_control.h"

namespace core {

// "File not found" for 53, ...; "Unassigned error" for a number without text.
std::string ErrorText(int number);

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

}  // namespace core
