#include "io/terminal.h"

namespace io {

Terminal::Terminal(core::Board& board)
    : console(board.os.console),
      clock(board.os.clock),
      printer(board.os.printer),
      line(board),
      events(board),
      input(board.input),
      screen(board.screen),
      switches(board.switches),
      call(board.call) {}

}  // namespace io
