#include "io/node_log_screens.h"

#include "core/board.h"
#include "io/output.h"

namespace io {

namespace {

constexpr int kDotEvery = 25;

}  // namespace

void ShowNodeLogFlushBegins(core::Board& board) {
  Out(board, "");
  Out(board, "Flushing NODE.LOG buffer...~;");
}

void ShowNodeLogFlushEnds(core::Board& board, int lines) {
  int& counter = board.node_log.dot_counter;
  for (int i = 0; i < lines; ++i) {
    if (++counter >= kDotEvery) {
      counter = 0;
      Out(board, ".~;");
    }
  }
  Out(board, "");
}

}  // namespace io
