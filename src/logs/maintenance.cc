#include "logs/maintenance.h"

#include "session/board.h"
#include "session/errors.h"
#include "session/run_control.h"

namespace logs {

// The daily optimization run joins the board with the message groups it
// trims; until then start-up goes straight on.
void OptimizeSystem(session::Board&) {}

void MakeWaitingDirectory(session::Board& board) {
  session::ErrorContext expected(board, 64);
  const int error = board.os.files.MakeDirectory("waiting");
  if (error != 0 && !session::AbsorbError(board, error)) throw session::BoardError(error);
}

}  // namespace logs
