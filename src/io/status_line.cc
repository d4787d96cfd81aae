#include "io/status_line.h"

#include <string>

#include "core/board.h"

namespace io {

using core::Board;

namespace {

void DrawStatus(Board& board, std::string_view text, bool with_text) {
  platform::Console& console = board.os.console;
  const core::Colours& colours = board.screen.colours;
  const int row = console.Row(), column = console.Column();
  console.MoveCursor(platform::kStatusRow, 1);
  console.SetColour(colours.normal, colours.background);
  console.Write(std::string(platform::kScreenColumns, ' '));
  if (with_text) {
    std::string shown(text.substr(0, 78));
    console.MoveCursor(platform::kStatusRow, (78 - static_cast<int>(shown.size())) / 2 + 1);
    console.SetColour(colours.background, colours.normal);
    console.Write(" " + shown + " ");
  }
  console.SetColour(colours.normal, colours.background);
  console.MoveCursor(row, column);
}

}  // namespace

void ShowStatus(Board& board, std::string_view text) {
  if (board.events.status_busy) return;
  board.events.status_busy = true;
  board.events.status_text = std::string(text);
  DrawStatus(board, text, true);
  board.events.status_busy = false;
}

void ClearStatus(Board& board) {
  if (board.events.status_busy) return;
  board.events.status_busy = true;
  board.events.status_text.clear();
  DrawStatus(board, "", false);
  board.events.status_busy = false;
}

void RedrawStatus(Board& board) {
  if (board.events.status_text.empty()) return;
  DrawStatus(board, board.events.status_text, true);
}

}  // namespace io
