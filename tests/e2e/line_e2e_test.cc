// The line under load, with the real veko binary: a long display to a
// telnet caller while the SysOp's terminal reads nothing, a display stopped
// by ESC half-way, and callers one after another through the demo loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e_support.h"
#include "testing/pty_process.h"
#include "testing/tcp_caller.h"

namespace {

using e2e::BoardDir;
using e2e::kWait;
using e2e::OutputCursor;
using testing_support::PtyProcess;
using testing_support::TcpCaller;

std::string TelnetIni(int port) {
  return "COM_PORT=1\r\nCOM1_DEVICE=telnet:127.0.0.1:" + std::to_string(port) +
         "\r\nMODEM_TIMER=1\r\nCARRIER_DETECT_TIMER=10\r\n";
}

// LOGIN.BLT shown nonstop: `lines` numbered lines, then the last one.
std::string LongLoginFile(int lines) {
  std::string text = "~n\r\n";
  for (int n = 1; n <= lines; ++n) {
    text += "Line " + std::to_string(n) + " of the long bulletin, filled out to some length.\r\n";
  }
  return text + "End of the long bulletin.\r\n";
}

struct LongDisplayBoard {
  explicit LongDisplayBoard(int lines) : port(e2e::UnusedTcpPort()), dir(TelnetIni(port)) {
    dir.Write("login.blt", LongLoginFile(lines));
  }
  int port;
  BoardDir dir;
};

// The SysOp's terminal is not read while a caller gets 1.3 MB: the caller
// still gets all of it and his prompt; the console catches up afterwards.
TEST(LineE2eTest, StalledConsoleDoesNotHoldUpTheCaller) {
  LongDisplayBoard board(20000);
  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  TcpCaller caller(board.port);
  ASSERT_TRUE(caller.connected());
  EXPECT_TRUE(caller.ReadUntil("First name:  ", kWait)) << caller.received().size();
  EXPECT_NE(caller.received().find("End of the long bulletin."), std::string::npos);
  EXPECT_TRUE(console.Expect("First name:  "));
  caller.Hangup();
  EXPECT_EQ(veko.WaitExit(kWait), 0);
}

// ESC in the middle of a nonstop display stops it at once: the caller gets
// the next prompt well before the end of the file would have come.
TEST(LineE2eTest, EscStopsALongDisplayAtOnce) {
  LongDisplayBoard board(200000);
  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  TcpCaller caller(board.port, 16 * 1024);
  ASSERT_TRUE(caller.connected());
  ASSERT_TRUE(caller.ReadUntil("Line 100 of", kWait));
  caller.Send("\x1b");
  const std::size_t at_esc = caller.received().size();
  ASSERT_TRUE(caller.ReadUntil("First name:  ", kWait)) << caller.received().size();
  EXPECT_EQ(caller.received().find("End of the long bulletin."), std::string::npos);
  // What was on its way when the key came, no more: the line holds some
  // 200 KiB at the most (its buffer and the sockets').
  EXPECT_LT(caller.received().size() - at_esc, 512u * 1024);
  caller.Hangup();
  EXPECT_EQ(veko.WaitExit(kWait), 0);
}

// The demo's loader holds the listening socket across runs: a caller who
// dials just as the first one hangs up waits in its backlog and is answered
// by the next run; nobody hears that the line is busy.
TEST(LineE2eTest, TwoCallersInARowThroughTheLoader) {
  const int port = e2e::UnusedTcpPort();
  BoardDir dir(TelnetIni(port));
  dir.Write("login.blt", "Welcome, caller.\r\n");
  std::ifstream loader(std::string(VEKO_SOURCE_DIR) + "/demo/bbs.sh", std::ios::binary);
  std::stringstream script;
  script << loader.rdbuf();
  dir.Write("bbs.sh", script.str());

  PtyProcess bbs("/bin/sh", {dir.path() + "/bbs.sh"}, dir.path(),
                 {.environment = {{"VEKO", VEKO_BINARY}}});
  ASSERT_TRUE(bbs.started()) << bbs.start_error();
  OutputCursor console(bbs);
  ASSERT_TRUE(console.Expect("Waiting for call # 1"));

  TcpCaller first(port);
  ASSERT_TRUE(first.connected());
  ASSERT_TRUE(first.ReadUntil("First name:  ", kWait)) << first.received();
  ASSERT_TRUE(console.Expect("First name:  "));
  first.Hangup();
  TcpCaller second(port);  // at once, while the first run ends
  ASSERT_TRUE(second.connected());
  EXPECT_TRUE(second.ReadUntil("First name:  ", kWait)) << second.received();
  EXPECT_EQ(second.received().find("busy"), std::string::npos) << second.received();
  EXPECT_NE(second.received().find("Welcome, caller."), std::string::npos);
  // Answered at the READY menu, not while the run set its modem up.
  EXPECT_EQ(second.received().find("ATZ"), std::string::npos) << second.received();
  EXPECT_TRUE(console.Expect("DROPPED CARRIER"));
  EXPECT_TRUE(console.Expect("Waiting for call # 2"));
  EXPECT_TRUE(console.Expect("First name:  "));

  second.Hangup();
  ASSERT_TRUE(console.Expect("Waiting for call # 3"));
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  bbs.Send("\x1b");  // Quit at the READY menu stops the loader
  EXPECT_EQ(bbs.WaitExit(kWait), 0) << bbs.ScreenText();
}

}  // namespace
