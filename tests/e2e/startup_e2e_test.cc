// The real veko binary on a pseudo-terminal: the syntax screen, the READY
// menu, the SysOp's function keys as xterm sends them, and a run without a
// console. Each test has a board directory of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "e2e_support.h"
#include "testing/pty_process.h"

namespace {

using e2e::BoardDir;
using testing_support::PtyOptions;
using testing_support::PtyProcess;

constexpr double kWait = 20;  // seconds; generous for the sanitizer build

TEST(StartupE2eTest, EmptyCommandLineShowsTheFiveSyntaxPagesAndEndsWithZero) {
  BoardDir dir;
  PtyProcess veko(VEKO_BINARY, {}, dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  // One line that only its page has, then that page's pause.
  const char* pages[] = {
      "Syntax is [d:][path]VEKO [/options]",
      "Errorlevels:  0 = Program terminated normally",
      "System files:  BBS      BAT   Loads and recycles VEKO",
      "               NEWUSER  BLT   Displayed once to new users",
      ".BLT and .POL file commands:  ~      Inhibit display of text line following",
  };
  for (const char* page : pages) {
    ASSERT_TRUE(veko.WaitFor(page, kWait)) << veko.ScreenText();
    ASSERT_TRUE(veko.WaitFor("Press any key to continue", kWait)) << veko.ScreenText();
    veko.Send(" ");
  }
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
  EXPECT_TRUE(veko.TerminalRestored());
}

TEST(StartupE2eTest, ReadyMenuQuitWithEscEndsWithOneAndRestoresTheTerminal) {
  BoardDir dir;
  PtyProcess veko(VEKO_BINARY, {"/RU"}, dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  ASSERT_TRUE(veko.WaitFor("Waiting for call # 1", kWait)) << veko.ScreenText();
  ASSERT_TRUE(veko.WaitFor("Local (CR), Quit (ESC)", kWait)) << veko.ScreenText();
  EXPECT_NE(veko.Transcript().find("\x1b[1;24r"),
            std::string::npos);  // status line kept out of scrolling
  veko.Send("\x1b");
  EXPECT_EQ(veko.WaitExit(kWait), 1) << veko.ScreenText();
  // The whole screen scrolls again, colours and cursor are back, and the
  // terminal is in line mode with echo for the shell.
  const std::string& out = veko.Transcript();
  const std::string tail = out.substr(out.size() > 64 ? out.size() - 64 : 0);
  EXPECT_NE(tail.find("\x1b[r"), std::string::npos);
  EXPECT_NE(tail.find("\x1b[0m"), std::string::npos);
  EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos);
  EXPECT_EQ(veko.screen().scroll_bottom(), 25);
  EXPECT_TRUE(veko.TerminalRestored());
}

TEST(StartupE2eTest, TerminalIsRestoredWhenTheRunIsKilled) {
  BoardDir dir;
  PtyProcess veko(VEKO_BINARY, {"/RU"}, dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  ASSERT_TRUE(veko.WaitFor("Local (CR), Quit (ESC)", kWait)) << veko.ScreenText();
  ASSERT_FALSE(veko.TerminalRestored());  // raw mode while the board runs
  veko.Signal(SIGTERM);
  EXPECT_EQ(veko.WaitExit(kWait), 128 + SIGTERM);
  EXPECT_TRUE(veko.TerminalRestored());
  EXPECT_EQ(veko.screen().scroll_bottom(), 25);
}

// F1 to F10 pressed at the READY menu: each answers on the status line, row 25.
TEST(StartupE2eTest, FunctionKeysAsXtermSendsThemReachTheStatusLine) {
  BoardDir dir;
  PtyProcess veko(VEKO_BINARY, {"/RU"}, dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  ASSERT_TRUE(veko.WaitFor("Local (CR), Quit (ESC)", kWait)) << veko.ScreenText();
  struct Press {
    const char* keys;
    const char* status;  // "" = the status line is empty
  } presses[] = {
      {"\x1bOP", "F1:  Cycles through list of F key assignments  (Press F1 for MORE)"},
      {"\x1b[11~", "F2:  Shows who's on line and where they're calling from  (Press F1 for MORE)"},
      {"\x1bOQ", "Nobody's on line"},
      {"\x1bOR", "Speaker is OFF"},
      {"\x1bOS", "Nobody's on line"},
      {"\x1b[15~", "Screen is OFF"},
      {"\x1b[15~", "Screen is ON"},
      {"\x1b[17~", "Can't CHAT - Nobody's on line!"},
      {"\x1b[18~", "Can't RESERVE system - Nobody's on line!"},
      {"\x1b[19~", "Can't DISCONNECT - Nobody's on line!"},
      {"\x1b[20~", ".m."},  // weekday - long date - 12-hour time with a.m. or p.m.
      {"\x1bOR", "Speaker is ON"},
      {"\x1b[21~", ""},
  };
  for (const Press& press : presses) {
    veko.Send(press.keys);
    const std::string expected = press.status;
    const bool shown = veko.WaitUntil(
        [&] {
          const std::string row = veko.ScreenRow(25);
          return expected.empty() ? row.empty() : row.find(expected) != std::string::npos;
        },
        kWait);
    EXPECT_TRUE(shown) << "after " << testing::PrintToString(std::string(press.keys))
                       << " row 25 is \"" << veko.ScreenRow(25) << "\"";
  }
  veko.Send("\x1b");
  EXPECT_EQ(veko.WaitExit(kWait), 1) << veko.ScreenText();
}

TEST(StartupE2eTest, WithoutAConsoleTheBoardWaitsForCallsAndStopsOnSigterm) {
  BoardDir dir;
  PtyOptions options;
  options.stdin_from_null = true;
  PtyProcess veko(VEKO_BINARY, {"/RU"}, dir.path(), options);
  ASSERT_TRUE(veko.started()) << veko.start_error();
  const bool waiting = veko.WaitUntil(
      [&] { return dir.Read("node.log").find("Waiting for call # 1") != std::string::npos; },
      kWait);
  EXPECT_TRUE(waiting) << dir.Read("node.log");
  EXPECT_TRUE(veko.Running());
  EXPECT_EQ(veko.Transcript().find("READY"), std::string::npos);  // the local screen is dropped
  veko.Signal(SIGTERM);
  const int status = veko.WaitExit(kWait);
  EXPECT_TRUE(status == 128 + SIGTERM || status == 0) << status;
}

}  // namespace
