// The line under load, with the real veko binary: a long display to a
// telnet caller while the SysOp's terminal reads nothing, a display stopped
// by ESC half-way, callers who dial while the board starts, callers one
// after another through the demo loader, and two lines on one listener.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "e2e_support.h"
#include "netmodem/listen_socket.h"
#include "platform/child_process.h"
#include "several_lines_client.h"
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
        client_ = std::make_unique<PtyProcess>(
            "/usr/bin/telnet", std::vector<std::string>{"127.0.0.1", std::to_string(port_)},
            "/tmp");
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
  PtyProcess bbs("/bin/sh", {dir.path() + "/bbs.sh"}, dir.path(),
                 {.environment = {{"VEKO", VEKO_BINARY}}});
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

// A run of the board on a console of its own (a pseudo-terminal) and the
// listening socket it is handed as descriptor 3 with LISTEN_FDS=1, as the
// demo's loader hands it on. A file-lock question on its console is
// answered as the SysOp would.
class LineRun {
 public:
  LineRun(const std::string& board_dir, int listener) {
    std::string error;
    if (!platform::OpenTerminalPair(25, 80, &terminal_, &error)) return;
    pid_ = several_lines::SpawnProgram({VEKO_BINARY, "/RU", "/SH"}, board_dir,
                                       {"TERM=xterm", "LC_ALL=C.UTF-8", "LISTEN_FDS=1"},
                                       terminal_.slave, terminal_.slave, terminal_.slave, listener);
  }
  ~LineRun() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {terminal_.master, terminal_.slave}) {
      if (fd >= 0) close(fd);
    }
  }
  bool started() const { return pid_ > 0; }
  const std::string& console() const { return console_; }

  bool WaitFor(std::string_view text, double seconds = kWait) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (console_.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{terminal_.master, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(terminal_.master, buffer, sizeof buffer);
      if (n <= 0) continue;
      console_.append(buffer, static_cast<std::size_t>(n));
      constexpr std::string_view kLockQuestion = "file locked:  try again (y/N)?";
      if (console_.size() >= answered_ + kLockQuestion.size() &&
          console_.find(kLockQuestion, answered_) != std::string::npos) {
        answered_ = console_.size();
        (void)!write(terminal_.master, "y\r", 2);
      }
    }
    return console_.find(text) != std::string::npos;
  }
  // The exit code once the run has ended, -1 when it has not within the bound.
  int WaitExit(double seconds = kWait) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
      WaitFor("\x01", 0.05);  // its console drained meanwhile
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }

 private:
  platform::TerminalPair terminal_;
  int pid_ = -1;
  std::string console_;
  std::size_t answered_ = 0;
};

// Two runs of the board on one board directory share its listening socket:
// two callers with the system's telnet client each get a line, one after
// the other; a third, while both are in a call, hears the line is busy,
// and neither call is disturbed.
TEST(LineE2eTest, TwoLinesOnOneListenerEachTakeACallAndAThirdCallerHearsBusy) {
  if (!HaveTelnetClient()) GTEST_SKIP() << "telnet is not installed";
  std::string error;
  const int listener = netmodem::ListenTcp("127.0.0.1", 0, error);
  ASSERT_GE(listener, 0) << error;
  const int port = netmodem::LocalPort(listener);
  BoardDir dir(TelnetIni(port) + "NODE_LOG_BUFFER=0\r\n");
  // One after the other: the first start makes the board's files.
  std::vector<std::unique_ptr<LineRun>> lines;
  for (int line = 0; line < 2; ++line) {
    lines.push_back(std::make_unique<LineRun>(dir.path(), listener));
    ASSERT_TRUE(lines.back()->started());
    ASSERT_TRUE(lines.back()->WaitFor("Local (CR), Quit (ESC)")) << lines.back()->console();
  }

  Dialler first(port, true), second(port, true);
  EXPECT_TRUE(first.Reached()) << first.seen();
  EXPECT_TRUE(second.Reached()) << second.seen()
                                << e2e::Joined(e2e::NodeLogLines(dir.Read("node.log")));
  for (auto& line : lines) EXPECT_TRUE(line->WaitFor("First name:")) << line->console();

  PtyProcess third("/usr/bin/telnet", {"127.0.0.1", std::to_string(port)}, "/tmp");
  const bool busy = third.WaitUntil(
      [&] {
        for (auto& line : lines) line->WaitFor("\x01", 0.001);
        return third.Transcript().find("Connection closed") != std::string::npos;
      },
      kWait);
  EXPECT_TRUE(busy) << third.Transcript();
  EXPECT_NE(third.Transcript().find("The line is busy. Please call again later."),
            std::string::npos)
      << third.Transcript();
  EXPECT_EQ(third.Transcript().find("First name:"), std::string::npos);

  // Both calls went on: each run ends when its caller hangs up.
  first.HangUp();
  second.HangUp();
  for (auto& line : lines) EXPECT_EQ(line->WaitExit(), 0) << line->console();
  close(listener);
  const std::vector<std::string> log = e2e::NodeLogLines(dir.Read("node.log"));
  EXPECT_GE(e2e::FindLine(log, "Busy: telnet caller from 127.0.0.1:"), 0) << e2e::Joined(log);
}

}  // namespace
