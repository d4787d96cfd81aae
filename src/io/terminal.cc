#include "io/terminal.h"

#include "store/who_is_on.h"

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
      call(board.call),
      doing([&board](std::string_view what) { store::SetDoing(board, what); }) {}

}  // namespace io
