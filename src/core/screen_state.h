// The local screen and speaker switches and the console colours derived from them.
#pragma once

#include <string>

namespace core {

struct Colours {
  int normal = 7;
  int background = 0;
  int border = 0;
  int cursor = 23;  // the drawn input cursor, blinking white
  int bright = 15;
  int bright_blink = 31;
};

struct ScreenState {
  bool screen_on = true;   // SCREEN.LOG
  bool speaker_on = true;  // SPEAKER.LOG
  Colours colours;
  int saved_row = 1, saved_column = 1;  // SaveCursor's one remembered position
  bool status_file_busy = false;        // WriteStatusFile's re-entry guard
  // What the output writer has left on the line it has open (written without
  // a line end since the last one, a screen's width at most), and the text of
  // the last line it ended when that was a menu's prompt line (the "~:" code).
  std::string open_line;
  std::string menu_line;
};

}  // namespace core
