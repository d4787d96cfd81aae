#include "io/error_line.h"

#include "core/board.h"
#include "io/output.h"
#include "logs/node_log.h"

namespace io {

void ShowErrorLine(core::Board& board, std::string_view text, bool shown) {
  const std::string line = "ERROR:  " + std::string(text);
  if (shown) {
    Out(board, "");
    Out(board, line + "~b");
  } else {
    logs::WriteNodeLog(board, line);
  }
  if (board.Has("/ER")) {
    platform::ClockReading now = board.os.clock.Now();
    board.os.printer.PrintLine("");
    board.os.printer.PrintLine(now.date + " " + now.time);
    board.os.printer.PrintLine(line);
  }
}

}  // namespace io
