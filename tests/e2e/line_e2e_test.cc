// The line under load, with the real veko binary: a long display to a
// telnet caller while the SysOp's terminal reads nothing, a display stopped
// by ESC half-way, callers who dial while the board starts, and callers one
// after another through the demo loader.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "e2e_support.h"
#include "testing/pty_process.h"
#include "testing/tcp_caller.h"
#include "testing/telnet_caller.h"

namespace {

using e2e::BoardDir;
using e2e::kWait;
using e2e::OutputCursor;
using testing_support::PtyProcess;
using testing_support::TcpCaller;
using testing_support::TelnetCaller;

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

std::string LoaderScript() {
  std::ifstream loader(std::string(VEKO_SOURCE_DIR) + "/demo/bbs.sh", std::ios::binary);
  std::stringstream script;
  script << loader.rdbuf();
  return script.str();
}

// One caller who keeps dialling until the board's listener takes the call
// (the board may not listen yet), with the system's telnet client (which
// answers the option offers at once) or with a client that answers the
// terminal type at once. Reached() tells whether he got to "First name:".
class Dialler {
 public:
  Dialler(int port, bool telnet_client) : port_(port), telnet_client_(telnet_client) {}
  ~Dialler() { HangUp(); }

  bool Reached(double seconds = kWait) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (telnet_client_) {
        client_ = std::make_unique<PtyProcess>("/usr/bin/telnet", std::vector<std::string>{"127.0.0.1",
                                               std::to_string(port_)}, "/tmp");
        client_->WaitUntil([&] { return Done(client_->Transcript()); }, seconds);
        const std::string& seen = client_->Transcript();
        seen_ = seen;
        if (seen.find("First name:") != std::string::npos) return true;
        if (seen.find("Unable to connect") == std::string::npos) return false;  // hung up on
        client_.reset();
      } else {
        quick_ = std::make_unique<TelnetCaller>(port_);
        if (quick_->connected()) {
          const bool reached = quick_->ReadUntil("First name:", seconds);
          seen_ = quick_->data();
          return reached;
        }
        quick_.reset();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  void HangUp() {
    if (client_) {
      client_->Signal(SIGKILL);
      client_->WaitExit(kWait);
      client_.reset();
    }
    quick_.reset();
  }
  const std::string& seen() const { return seen_; }

 private:
  static bool Done(const std::string& seen) {
    for (const char* end : {"First name:", "Unable to connect", "Connection closed"}) {
      if (seen.find(end) != std::string::npos) return true;
    }
    return false;
  }

  const int port_;
  const bool telnet_client_;
  std::unique_ptr<PtyProcess> client_;
  std::unique_ptr<TelnetCaller> quick_;
  std::string seen_;
};

bool HaveTelnetClient() { return std::filesystem::exists("/usr/bin/telnet"); }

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
  dir.Write("bbs.sh", LoaderScript());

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

// Callers who dial at every moment of the board's start, while it binds its
// listener and sets its modem up, with clients that answer the telnet
// options at once: each is answered and reaches the log-in, none is hung up
// on, and the run logs no failed modem command.
TEST(LineE2eTest, CallersWhoDialWhileTheBoardStartsAreAnswered) {
  if (!HaveTelnetClient()) GTEST_SKIP() << "telnet is not installed";
  constexpr int kStarts = 20;
  for (int start = 0; start < kStarts; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const int port = e2e::UnusedTcpPort();
    BoardDir dir(TelnetIni(port));
    PtyProcess veko(VEKO_BINARY, {"/RU"}, dir.path());
    ASSERT_TRUE(veko.started()) << veko.start_error();
    // Spread over the start (some 40 ms in the test build), from before the
    // listener is bound to the READY menu.
    std::this_thread::sleep_for(std::chrono::milliseconds(start * 3));
    Dialler caller(port, start % 2 == 0);
    EXPECT_TRUE(caller.Reached()) << caller.seen() << "\n" << veko.ScreenText();
    caller.HangUp();
    EXPECT_EQ(veko.WaitExit(kWait), 0);
    const std::vector<std::string> log = e2e::NodeLogLines(dir.Read("node.log"));
    EXPECT_EQ(e2e::FindLine(log, "synchronization"), -1) << e2e::Joined(log);
    EXPECT_EQ(e2e::FindLine(log, "command failed"), -1) << e2e::Joined(log);
  }
}

// Ten hand-overs through the demo loader, calls short and held, each next
// caller dialling the moment the last one hangs up, with clients that answer
// the telnet options at once: every one is answered by the next run.
TEST(LineE2eTest, CallersWhoDialAtEachHangUpThroughTheLoaderAreAnswered) {
  if (!HaveTelnetClient()) GTEST_SKIP() << "telnet is not installed";
  const int port = e2e::UnusedTcpPort();
  BoardDir dir(TelnetIni(port));
  dir.Write("bbs.sh", LoaderScript());
  PtyProcess bbs("/bin/sh", {dir.path() + "/bbs.sh"}, dir.path(), {.environment = {{"VEKO", VEKO_BINARY}}});
  ASSERT_TRUE(bbs.started()) << bbs.start_error();
  OutputCursor console(bbs);
  ASSERT_TRUE(console.Expect("Waiting for call # 1"));

  constexpr int kHandOvers = 10;
  auto caller = std::make_unique<Dialler>(port, true);
  ASSERT_TRUE(caller->Reached()) << caller->seen();
  ASSERT_TRUE(console.Expect("First name:  "));
  for (int call = 1; call <= kHandOvers; ++call) {
    SCOPED_TRACE("hand-over " + std::to_string(call));
    if (call % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(700));  // a held call
    caller->HangUp();
    caller = std::make_unique<Dialler>(port, call % 2 == 1);
    EXPECT_TRUE(caller->Reached()) << caller->seen();
    EXPECT_EQ(caller->seen().find("busy"), std::string::npos) << caller->seen();
    EXPECT_TRUE(console.Expect("First name:  "));
  }
  caller->HangUp();
  ASSERT_TRUE(console.Expect("Waiting for call # " + std::to_string(kHandOvers + 2)));
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  bbs.Send("\x1b");
  EXPECT_EQ(bbs.WaitExit(kWait), 0) << bbs.ScreenText();
  const std::vector<std::string> log = e2e::NodeLogLines(dir.Read("node.log"));
  EXPECT_EQ(e2e::FindLine(log, "synchronization"), -1) << e2e::Joined(log);
  EXPECT_EQ(e2e::FindLine(log, "command failed"), -1) << e2e::Joined(log);
}

}  // namespace
