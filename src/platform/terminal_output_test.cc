#include "platform/terminal_output.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/screen_model.h"

namespace platform {
namespace {

using testing_support::ScreenModel;

// The console's bytes on a modelled xterm of 80x25.
struct Terminal {
  explicit Terminal(bool utf8 = true, bool colour = true) : out(utf8, colour) {
    out.StartUp();
    Sync();
  }
  void Sync() { screen.Feed(out.Take()); }
  // Where the console thinks the cursor is must be where the terminal has it
  // (column 81 is the terminal's pending wrap at column 80).
  void ExpectCursorAgrees(int line) {
    EXPECT_EQ(out.row(), screen.cursor_row()) << "line " << line;
    EXPECT_EQ(std::min(out.column(), 80), screen.cursor_column()) << "line " << line;
  }
  TerminalOutput out;
  ScreenModel screen;
};

TEST(TerminalOutputTest, StatusLineStaysWhileRowsOneTo24Scroll) {
  Terminal t;
  EXPECT_EQ(t.screen.scroll_top(), 1);
  EXPECT_EQ(t.screen.scroll_bottom(), 24);
  t.out.MoveCursor(25, 1);
  t.out.Write(" F1:  Cycles through list of F key assignments ");
  t.out.MoveCursor(24, 1);
  for (int i = 1; i <= 30; ++i) {
    t.out.Write("line " + std::to_string(i));
    t.out.NewLine();
  }
  t.Sync();
  EXPECT_EQ(t.screen.Row(25), " F1:  Cycles through list of F key assignments");
  EXPECT_EQ(t.screen.Row(23), "line 30");
  EXPECT_EQ(t.screen.Row(1), "line 8");
  EXPECT_EQ(t.screen.Row(24), "");
  t.ExpectCursorAgrees(__LINE__);
}

TEST(TerminalOutputTest, RowTwentyFiveNeverScrolls) {
  Terminal t;
  t.out.MoveCursor(1, 1);
  t.out.Write("top");
  t.out.MoveCursor(25, 1);
  t.out.Write(std::string(80, '.'));  // the status line cleared with 80 blanks
  t.Sync();
  t.ExpectCursorAgrees(__LINE__);
  EXPECT_EQ(t.out.column(), 81);
  t.out.Write("x\nyz");  // wraps onto row 25 itself, LF stays there
  t.out.NewLine();
  t.Sync();
  EXPECT_EQ(t.screen.Row(1), "top");
  EXPECT_EQ(t.screen.Row(25).substr(0, 3), "xyz");
  EXPECT_EQ(t.out.row(), 25);
  t.ExpectCursorAgrees(__LINE__);
}

TEST(TerminalOutputTest, CursorTrackingFollowsTheTerminal) {
  Terminal t;
  t.out.Write("abc\b\b\bX\b\b\b\b");  // BS stops at column 1
  t.Sync();
  EXPECT_EQ(t.out.column(), 1);
  t.ExpectCursorAgrees(__LINE__);
  t.out.Write("\a");  // BEL sounds and does not move
  t.Sync();
  EXPECT_EQ(t.screen.bells(), 1);
  t.ExpectCursorAgrees(__LINE__);
  t.out.MoveCursor(3, 75);
  t.out.Write("1234567890");  // column 81 wraps to the next line
  t.Sync();
  EXPECT_EQ(t.screen.Row(3), std::string(74, ' ') + "123456");
  EXPECT_EQ(t.screen.Row(4), "7890");
  t.ExpectCursorAgrees(__LINE__);
  t.out.MoveCursor(5, 1);
  t.out.Write(std::string(80, '-'));
  t.out.Write("\b+");  // BS from the pending wrap: back onto column 80
  t.out.Write("\rA\n");
  t.Sync();
  EXPECT_EQ(t.screen.Row(5), "A" + std::string(78, '-') + "+");
  EXPECT_EQ(t.out.row(), 6);
  EXPECT_EQ(t.out.column(), 2);  // LF alone keeps the column
  t.ExpectCursorAgrees(__LINE__);
  t.out.MoveCursor(30, 0);  // out of range: nothing changes
  EXPECT_EQ(t.out.row(), 6);
  EXPECT_EQ(t.out.column(), 2);
  t.out.Clear();
  t.Sync();
  EXPECT_EQ(t.screen.Text(), std::string(25, '\n'));
  t.ExpectCursorAgrees(__LINE__);
}

TEST(TerminalOutputTest, Cp437TextOnUtf8And8BitTerminals) {
  Terminal utf8;
  utf8.out.Write("\xc9\xcd\xbb \xdb\xfe\x16_");  // box corner, the drawn input cursors
  utf8.Sync();
  EXPECT_EQ(utf8.screen.Row(1), "╔═╗ █■▬_");
  utf8.ExpectCursorAgrees(__LINE__);

  TerminalOutput bytes(/*utf8=*/false, true);
  bytes.Write("\xdb\x16");
  EXPECT_EQ(bytes.Take(), "\xdb ");  // a control code would act: a blank stands in
}

TEST(TerminalOutputTest, ColoursInAnsiOrder) {
  struct Case {
    int fg, bg;
    bool colour;
    const char* sgr;
  } cases[] = {
      {7, 1, true, "\x1b[0;37;44m"},       // normal text on blue
      {15, 1, true, "\x1b[0;37;44;1m"},    // bright
      {23, 1, true, "\x1b[0;37;44;5m"},    // the blinking drawn cursor
      {31, 0, true, "\x1b[0;37;40;1;5m"},  // bright blinking
      {1, 7, true, "\x1b[0;34;47m"},       // reversed status line: blue on white
      {0, 0, true, "\x1b[0;30;40m"},       // screen off: black on black
      {4, 6, true, "\x1b[0;31;43m"},       // red on brown
      {3, 5, true, "\x1b[0;36;45m"},       // cyan on magenta
      {14, 2, true, "\x1b[0;33;42;1m"},    // yellow is bright brown
      {7, 0, false, "\x1b[0m"},           {15, 0, false, "\x1b[0;1m"}, {23, 0, false, "\x1b[0;5m"},
      {0, 7, false, "\x1b[0;7m"},         {0, 0, false, "\x1b[0;8m"},
  };
  for (const Case& c : cases) {
    TerminalOutput out(true, c.colour);
    out.SetColour(c.fg, c.bg);
    EXPECT_EQ(out.Take(), c.sgr) << c.fg << " on " << c.bg;
  }
}

TEST(TerminalOutputTest, AnsiLinesRenderAndKeepTheLayout) {
  Terminal t;
  t.out.MoveCursor(25, 1);
  t.out.Write("status");
  t.out.MoveCursor(10, 1);
  t.out.WriteAnsi(
      "\x1b[2J\x1b[1;33mHello \xb0\x1b[0m");  // ESC[2J homes, as the PC's ANSI driver does
  t.out.WriteAnsi("\x1b[5;10HX\x1b[s\x1b[20;1Hfar\x1b[uY\x1b[2CZ\x1b[3AU\x1b[99BD");
  t.out.WriteAnsi(
      "\x1b[1;25r\x1b[?1049h\x1b[K\x1b"
      "c!");  // region and modes dropped
  t.Sync();
  EXPECT_EQ(t.screen.Row(1), "Hello ░");
  EXPECT_TRUE(t.screen.AttributesAt(1, 1).bold);
  EXPECT_EQ(t.screen.AttributesAt(1, 1).foreground, 3);
  EXPECT_EQ(t.screen.Row(5), "         XY  Z");
  EXPECT_EQ(t.screen.Row(2), std::string(14, ' ') + "U");
  EXPECT_EQ(t.screen.Row(24), std::string(15, ' ') + "D←c!");
  EXPECT_EQ(t.screen.Row(20), "far");
  EXPECT_EQ(t.screen.scroll_bottom(), 24);
  t.ExpectCursorAgrees(__LINE__);
}

}  // namespace
}  // namespace platform
