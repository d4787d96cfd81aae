#include "io/status_file.h"

#include "core/board.h"
#include "core/error_context.h"
#include "io/output.h"
#include "io/status_line.h"
#include "store/text_file.h"
#include "text/text.h"

namespace io {

using core::Board;

bool ReadStatusFile(Board& board, std::string_view name) {
  std::string line;
  bool found = false;
  {
    // A status file that cannot be read counts as missing.
    core::ErrorContext expect_missing(board, 64);
    platform::TextFile file = store::OpenTextFile(board, name, store::OpenMode::kInput);
    found = board.errors.file_ok && file.ReadLine(line);
  }
  if (!found) {
    WriteStatusFile(board, name, true);
    return true;
  }
  return text::RoundToInteger(text::ReadNumber(line)) != 0;
}

void WriteStatusFile(Board& board, std::string_view name, bool state) {
  bool& busy = board.screen.status_file_busy;
  if (busy) return;  // a key's handler came in while the file is being written
  busy = true;
  struct Done {
    bool& busy;
    ~Done() { busy = false; }
  } done{busy};
  core::ErrorContext unwritable_is_harmless(board, 64);
  platform::TextFile file = store::OpenTextFile(board, name, store::OpenMode::kOutput);
  if (board.errors.file_ok) file.WriteLine(state ? "-1" : "0");
}

void ApplyScreenColours(const Terminal& t) {
  core::Colours& c = t.screen.colours;
  if (!t.screen.screen_on) {
    c = core::Colours{0, 0, 0, 0, 0, 0};
    return;
  }
  int background;
  if (t.Has("/CO")) {
    background = 1;
  } else if (t.Has("/MO")) {
    background = 0;
  } else {
    background = t.console.HasColourAdapter() ? 1 : 0;
  }
  c = core::Colours{7, background, background, 23, 15, 31};
}

std::string SwitchScreen(Board& board, bool state) {
  const Terminal t(board);
  t.screen.screen_on = !state;
  ApplyScreenColours(t);
  NormalColour(t);
  WriteStatusFile(board, "screen.log", t.screen.screen_on);
  SaveCursor(t, 1, 1);
  t.console.Clear();
  io::RedrawStatus(t);
  SaveCursor(t, 0, 0);
  return t.screen.screen_on ? "ON" : "OFF";
}

}  // namespace io
