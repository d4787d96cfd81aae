// The batch files the board hands the line to (FTX.BAT for the transfers,
// DOORS.BAT, DOS.BAT, DAILY.BAT) and the transfer timer.
#pragma once

#include <string_view>

namespace core {
struct Board;
}

namespace batch {

// What became of a batch file: it ran; the date switch ran nothing (no
// error); it could not be started (shown and logged).
enum class Run { kRan, kSkipped, kNotStarted };
struct BatchResult {
  Run run = Run::kSkipped;
  int exit_status = 0;  // the batch file's exit code when it ran, else 0
};

// Runs a command line such as "FTX.BAT D 2 C:\FILES\GAME.ZIP": its first
// word names the batch file in the board directory (any case), the other
// words, split at blanks, are its arguments; it runs as /bin/sh with that
// argument vector, never through a shell's reading of the line, with
// VEKO_LINE (the line's number) and VEKO_LINE_DIR (the host path of the
// line's own files, store/line_files.h) in its environment. A caller's
// line is lent to it; in a local session the SysOp's terminal is. With
// `with_timer` the session timer stands still while it runs and is armed
// again with the minutes left afterwards. A caller lost meanwhile ends the
// call as a dropped carrier does.
BatchResult RunBatch(core::Board& board, std::string_view command_line, bool with_timer);
// The same for a transfer: with `binary_line` the caller's line is 8-bit
// clean both ways while the batch file runs.
BatchResult RunBatch(core::Board& board, std::string_view command_line, bool with_timer,
                     bool binary_line);

// Times a transfer by the clock's seconds since midnight and logs the whole
// seconds it took as "Elapsed time: " (midnight-safe).
class TransferTimer {
 public:
  explicit TransferTimer(core::Board& board);
  void Stop();

 private:
  core::Board& board_;
  double start_;
};

}  // namespace batch
