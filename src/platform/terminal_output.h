// What the local console sends to an ANSI/xterm terminal for each thing the
// board draws, and where the cursor is afterwards. No I/O: the console writes
// the bytes this produces. Rows 1-24 scroll (DECSTBM), row 25 never does.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class TerminalOutput {
 public:
  // utf8: translate the board's CP437 text to UTF-8. colour: send the 16
  // colours; without it only bright, blink, reverse and invisible are shown.
  TerminalOutput(bool utf8, bool colour) : utf8_(utf8), colour_(colour) {}

  // Sets the scrolling region, normal colours and clears the screen.
  void StartUp();
  // Writes CP437 text: BEL sounds, BS moves left (not past column 1), CR goes
  // to column 1, LF goes down; every other code is drawn as its glyph.
  void Write(std::string_view text);
  void NewLine();
  // A display-file line with ANSI sequences: the text as Write does, the
  // cursor and erase sequences kept (ESC[2J also homes the cursor, as the PC's
  // ANSI driver does), scrolling-region and mode changes dropped.
  void WriteAnsi(std::string_view text);
  void SetColour(int foreground, int background);
  void Clear();
  // Out-of-range values leave that coordinate as it is.
  void MoveCursor(int row, int column);
  void ShowCursor(bool visible);

  // 1-25. The column is 1-80, or 81 after the 80th column was written: the
  // wrap to the next line happens when the next character comes.
  int row() const { return row_; }
  int column() const { return column_; }

  // The bytes produced since the last call.
  std::string Take();
  // Appends the bytes produced so far to `out` and forgets them (their room
  // is kept for the next ones).
  void MoveTo(std::string& out) {
    out += out_;
    out_.clear();
  }
  // Forgets the bytes produced so far.
  void Drop() { out_.clear(); }
  // The colour last set and the cursor's place, for a terminal that missed
  // what came before.
  std::string Resync() const;

  // Undoes StartUp for the shell that follows: normal colours, the cursor
  // shown, the whole screen scrolling again (the cursor stays where it is),
  // and a line end so the shell prompt starts on a fresh line; what is below
  // it (the old status line) is erased so the shell does not write over it.
  static constexpr std::string_view kRestore =
      "\x1b[0m\x1b[?25h\x1b"
      "7\x1b[r\x1b"
      "8\r\n\x1b[J";

 private:
  void Put(unsigned char c);
  void LineFeed();
  void Cup();
  void Csi(std::string_view params, char final_byte);

  bool utf8_;
  bool colour_;
  int row_ = 1, column_ = 1;
  int saved_row_ = 1, saved_column_ = 1;  // ESC[s of display files
  std::string colour_sgr_ = "\x1b[0m";
  std::string out_;
};

}  // namespace platform
