#include "logs/maintenance.h"

#include "core/board.h"
#include "core/error_context.h"
#include "core/run_control.h"

namespace logs {

// The daily optimization run joins the board with the message groups it
// trims; until then start-up goes straight on.
void OptimizeSystem(core::Board&) {}

void MakeWaitingDirectory(core::Board& board) {
  core::ErrorContext expected(board, 64);
  const int error = board.os.files.MakeDirectory("waiting");
  if (error != 0 && !core::AbsorbError(board, error)) throw core::BoardError(error);
}

}  // namespace logs
