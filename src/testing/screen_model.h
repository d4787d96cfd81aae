// A small VT100/xterm screen for end-to-end tests: fed what a program wrote to
// its terminal, it answers "what is on row 25" and "does the screen show X".
// Knows cursor moves, erasing, the scrolling region, SGR attributes, UTF-8
// (or, as a BBS terminal, CP437: a glyph for each byte), and answers a
// cursor position request as a terminal does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct CellAttributes {
  int foreground = 9, background = 9;  // ANSI colour 0-7, 9 = the terminal's default
  bool bold = false, blink = false, reverse = false, concealed = false;
  bool operator==(const CellAttributes&) const = default;
};

class ScreenModel {
 public:
  explicit ScreenModel(int rows = 25, int columns = 80, bool cp437 = false);

  void Feed(std::string_view bytes);
  // What the terminal answers to what it was fed (ESC [ row ; column R for
  // a cursor position request, ESC [ 6 n) since the last look.
  std::string TakeAnswers();

  // Row 1-based, as UTF-8 text with trailing blanks removed.
  std::string Row(int row) const;
  // Every row, each ended by "\n".
  std::string Text() const;
  bool Shows(std::string_view text) const;
  const CellAttributes& AttributesAt(int row, int column) const;

  int cursor_row() const { return row_ + 1; }
  int cursor_column() const { return column_ + 1; }
  bool cursor_visible() const { return cursor_visible_; }
  int scroll_top() const { return top_ + 1; }
  int scroll_bottom() const { return bottom_ + 1; }
  int bells() const { return bells_; }

 private:
  struct Cell {
    std::string glyph = " ";
    CellAttributes attributes;
  };
  void Print(std::string glyph);
  void LineFeed();
  void ReverseLineFeed();
  void ScrollUp(int top, int bottom);
  void EraseCells(int row, int from, int to);
  void Csi(char private_marker, const std::vector<int>& params, char final_byte);
  void Sgr(const std::vector<int>& params);
  void Escape(unsigned char c);

  int rows_, columns_;
  bool cp437_;
  std::string answers_;
  std::vector<std::vector<Cell>> cells_;
  int row_ = 0, column_ = 0;  // 0-based
  bool wrap_pending_ = false;
  int top_ = 0, bottom_;
  int saved_row_ = 0, saved_column_ = 0;
  CellAttributes saved_attributes_;
  CellAttributes attributes_;
  bool cursor_visible_ = true;
  int bells_ = 0;

  enum class State { kGround, kEscape, kCsi, kOsc, kUtf8, kCharset };
  State state_ = State::kGround;
  std::string sequence_;
  std::string utf8_;
  int utf8_left_ = 0;
};

}  // namespace testing_support
