#include "session/chat.h"

#include "io/output.h"
#include "io/prompt_input.h"
#include "logs/node_log.h"
#include "session/console_keys.h"
#include "session/events.h"

namespace session {

// The chat itself joins the board with the line; until then the caller's
// page and F6 show nothing.
void Chat(Board&, bool) {}

bool PageSysop(Board& board, int beeps) {
  io::Out(board, "");
  io::Out(board, "Paging SysOp...~;");
  bool local = false;
  for (int i = 0; i < beeps; ++i) {
    io::PollKey(board, true);
    if (board.input.abort) {
      local = board.input.local_key;
      break;
    }
    io::Out(board, ".~;");
    io::Bell(board);
    Pause(board, 1, false);
  }
  io::Out(board, "");
  return local || (board.input.abort && board.input.local_key);
}

void ReservationPage(Board& board) {
  ConsoleNote(board, "SysOp:  Press ESC to stop beeping", true);
  logs::WriteNodeLog(board, "System RESERVED:  Paged SysOp");
  board.input.abort = false;
  bool answered = PageSysop(board, 50);
  if (!board.input.abort) {
    logs::WriteNodeLog(board, "No answer after 50 beeps - System going back on line");
    return;
  }
  (void)answered;
  board.os.console.NewLine();
  board.os.console.Write("Reservation page answered - Standby for recycling");
  board.os.console.NewLine();
  logs::WriteNodeLog(board, "Local SysOp answered reservation page");
}

}  // namespace session
