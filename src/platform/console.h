// The SysOp's local console as the board sees it: an 80x25 text screen whose
// rows 1-24 scroll under a fixed row-25 status line, 16-colour attributes, and
// a keyboard read without waiting (function keys F1 to F10 included).
#pragma once

#include <optional>
#include <string_view>

#include "platform/wait_set.h"

namespace platform {

struct Key {
  enum class Kind { kChar, kFunction };
  Kind kind = Kind::kChar;
  unsigned char ch = 0;  // kChar: the CP437 code of the key
  int function = 0;      // kFunction: 1 to 10

  static Key Char(unsigned char c) { return Key{Kind::kChar, c, 0}; }
  static Key Function(int n) { return Key{Kind::kFunction, 0, n}; }
  bool operator==(const Key&) const = default;
};

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kStatusRow = 25;

class Console {
 public:
  virtual ~Console() = default;

  // False when the board runs headless: nothing is shown and no key comes.
  virtual bool Present() const = 0;
  // Writes CP437 text at the cursor. BEL sounds, CR goes to column 1, BS moves
  // one column left, LF moves down; rows 1-24 scroll, row 25 never does.
  virtual void Write(std::string_view text) = 0;
  // Ends the line: column 1 of the next row (scrolling at row 24).
  virtual void NewLine() = 0;
  // A line holding ANSI escape sequences, passed on for the terminal to render.
  virtual void WriteAnsi(std::string_view text) = 0;
  // Colour attribute: foreground 0-15 (+16 blinks), background 0-7.
  virtual void SetColour(int foreground, int background) = 0;
  // Clears the whole screen; the cursor goes to row 1, column 1.
  virtual void Clear() = 0;
  virtual int Row() const = 0;     // 1-25
  virtual int Column() const = 0;  // 1-80
  virtual void MoveCursor(int row, int column) = 0;
  virtual void ShowHardwareCursor(bool visible) = 0;
  // True for a colour display; a monochrome one gets black backgrounds.
  virtual bool HasColourAdapter() const = 0;
  // One key if one is waiting, never waits.
  virtual std::optional<Key> ReadKey() = 0;
  // What a wait for the next key watches (the keyboard, a lone ESC's timer,
  // a terminal that is behind); nothing for a console without descriptors.
  virtual void PrepareWait(WaitSet& set) {}
  // A tone on the PC speaker; only the bell has a sound here.
  virtual void Tone(int frequency, double ticks) {}
  // Lends the terminal to a program the SysOp runs at the console (a door or
  // the DOS shell in a local session): the terminal's own modes come back
  // until Resume takes it again for the board.
  virtual void Suspend() {}
  virtual void Resume() {}
};

}  // namespace platform
