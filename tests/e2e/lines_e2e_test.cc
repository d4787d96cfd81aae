// Several lines on one board directory through the demo's loader, with the
// real veko binary: the lines LINES= asks for, each with its own NODE.LOG and
// its record in ONLINE.LOG; a caller on the one address who sees who is on;
// ESC at line 1's READY menu stopping the board; each line's console in a
// tmux window of its own, its function keys working there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "demo_board.h"
#include "e2e_support.h"
#include "testing/pty_process.h"
#include "testing/telnet_caller.h"

namespace {

using e2e::BoardDir;
using e2e::kWait;
using e2e::OutputCursor;
using testing_support::PtyProcess;
using testing_support::TelnetCaller;

std::string LinesIni(int port, int lines) {
  return "COM_PORT=1\r\nCOM1_DEVICE=telnet:127.0.0.1:" + std::to_string(port) +
         "\r\nMODEM_TIMER=1\r\nCARRIER_DETECT_TIMER=10\r\nNEW_USER_ACCESS=60\r\n"
         "NEW_USER_SECURITY=10\r\nLINES=" + std::to_string(lines) + "\r\n";
}

std::string LoaderScript() {
  std::ifstream loader(std::string(VEKO_SOURCE_DIR) + "/demo/bbs.sh", std::ios::binary);
  std::stringstream script;
  script << loader.rdbuf();
  return script.str();
}

// How many lines ONLINE.LOG has waiting for a call.
int LinesWaiting(const BoardDir& dir) {
  const std::string roster = dir.Read("online.log");
  int waiting = 0;
  for (std::size_t at = 0; at + 128 <= roster.size(); at += 128) {
    if (roster.compare(at + 65, 18, "Waiting for a call") == 0) ++waiting;
  }
  return waiting;
}

bool Eventually(const std::function<bool()>& done, double seconds = kWait) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// The loader on a terminal without tmux: line 1 on that terminal, the others
// without a console. Whatever the test does, the lines go with it (SIGTERM
// to the loader stops them all).
struct Loader {
  Loader(const BoardDir& dir)
      : process("/bin/sh", {dir.path() + "/bbs.sh"}, dir.path(),
                {.environment = {{"VEKO", VEKO_BINARY}, {"VEKO_NO_TMUX", "1"}}}) {}
  ~Loader() {
    if (process.Running()) {
      process.Signal(SIGTERM);
      process.WaitExit(kWait);
    }
  }
  PtyProcess process;
};

// Three lines on one address: each has its own NODE.LOG and its record in
// ONLINE.LOG; a caller gets a free line and sees in INFO, Who, himself and
// the other two waiting; ESC at line 1's READY menu stops the board.
TEST(LinesE2eTest, TheLoaderRunsThreeLinesOnOneAddress) {
  const int port = e2e::UnusedTcpPort();
  BoardDir dir(LinesIni(port, 3));
  dir.Write("bbs.sh", LoaderScript());
  Loader loader(dir);
  ASSERT_TRUE(loader.process.started()) << loader.process.start_error();
  OutputCursor console(loader.process);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  ASSERT_TRUE(Eventually([&] { return LinesWaiting(dir) == 3; })) << LinesWaiting(dir);
  for (const char* log : {"node.log", "line2/node.log", "line3/node.log"}) {
    EXPECT_NE(e2e::FindLine(e2e::NodeLogLines(dir.Read(log)), "Run started"), -1) << log;
  }

  {
    TelnetCaller caller(port);
    ASSERT_TRUE(caller.connected());
    ASSERT_TRUE(caller.ReadUntil("First name:  ", kWait)) << caller.data();
    caller.Send("Ann\r");
    ASSERT_TRUE(caller.ReadUntil("Last name:  ", kWait));
    caller.Send("Caller\r");
    ASSERT_TRUE(caller.ReadUntil("Password:  ", kWait));
    caller.Send("secret\r");
    ASSERT_TRUE(caller.ReadUntil("NEW user (y/N)?  ", kWait));
    caller.Send("y\r");
    ASSERT_TRUE(caller.ReadUntil("State):  ", kWait));
    caller.Send("Here\r");
    for (int keys = 0; keys < 20 && !caller.ReadUntil("Info, Quit (ESC)\r\n: ", 2); ++keys) {
      caller.Send("x");
    }
    caller.Send("i\r");
    ASSERT_TRUE(caller.ReadUntil("Copyright, Who, Quit (ESC)\r\n: ", kWait)) << caller.data();
    caller.Send("w\r");
    ASSERT_TRUE(caller.ReadUntil("Quit (ESC)\r\n: ", kWait));
    const std::string& seen = caller.data();
    const std::size_t list = seen.rfind("WHO IS ON");
    ASSERT_NE(list, std::string::npos) << seen;
    const std::string shown = seen.substr(list);
    EXPECT_EQ(e2e::CountOf(shown, "Waiting for a call"), 2) << shown;
    EXPECT_NE(shown.find("* Ann Caller                 INFO menu"), std::string::npos) << shown;
  }  // hangs up

  ASSERT_TRUE(Eventually([&] { return LinesWaiting(dir) == 3; }))
      << LinesWaiting(dir) << dir.Read("online.log") << "\n" << dir.Read("line2/node.log") << "\n"
      << dir.Read("line3/node.log") << "\n" << dir.Read("node.log");
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  loader.process.Send("\x1b");
  EXPECT_EQ(loader.process.WaitExit(kWait), 0) << loader.process.ScreenText();
}

// Each line's console is a tmux window of its own when the loader runs in
// tmux: every line waits at its READY menu there, its function keys work
// (F2 on line 2's console), and ESC at line 1's READY menu ends the board
// and its windows.
TEST(LinesE2eTest, EachLinesConsoleIsATmuxWindow) {
  if (!std::filesystem::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
  const int port = e2e::UnusedTcpPort();
  BoardDir dir(LinesIni(port, 3));
  dir.Write("bbs.sh", LoaderScript());
  const std::string server = "veko-lines-test-" + std::to_string(::getpid());
  auto tmux = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-L", server});
    return e2e::RunCommand("/usr/bin/tmux", arguments, dir.path());
  };
  struct Server {
    std::function<void()> stop;
    ~Server() { stop(); }
  } server_guard{[&] { tmux({"kill-server"}); }};
  ASSERT_EQ(tmux({"new-session", "-d", "-s", "veko", "-x", "80", "-y", "25", "env",
                  std::string("VEKO=") + VEKO_BINARY, "/bin/sh", dir.path() + "/bbs.sh"})
                .exit_code,
            0);
  auto pane = [&](const std::string& window) {
    return tmux({"capture-pane", "-p", "-t", "veko:" + window}).out;
  };
  for (const char* window : {"line 1", "line 2", "line 3"}) {
    EXPECT_TRUE(Eventually([&] { return pane(window).find("Local (CR), Quit (ESC)") !=
                                        std::string::npos; }))
        << window << ":\n" << pane(window);
  }
  EXPECT_TRUE(Eventually([&] { return LinesWaiting(dir) == 3; })) << LinesWaiting(dir);
  tmux({"send-keys", "-t", "veko:line 2", "F2"});
  EXPECT_TRUE(Eventually([&] { return pane("line 2").find("Nobody's on line") != std::string::npos; }))
      << pane("line 2");
  tmux({"send-keys", "-t", "veko:line 1", "Escape"});
  EXPECT_TRUE(Eventually([&] { return tmux({"has-session", "-t", "veko"}).exit_code != 0; }))
      << tmux({"list-windows"}).out;
}

// Once the runs of one address leave a caller to a free line (the network
// modem's shared listeners), the demo's four lines take four callers at once,
// and a user on one line is refused on another. Enable when that lands.
TEST(LinesE2eTest, DISABLED_FourLinesTakeFourCallersOnOneAddress) {
  const int port = e2e::UnusedTcpPort();
  BoardDir dir(LinesIni(port, 4));
  dir.Write("bbs.sh", LoaderScript());
  Loader loader(dir);
  ASSERT_TRUE(loader.process.started()) << loader.process.start_error();
  ASSERT_TRUE(Eventually([&] { return LinesWaiting(dir) == 4; })) << LinesWaiting(dir);
  std::vector<std::unique_ptr<TelnetCaller>> callers;
  for (int n = 0; n < 4; ++n) {
    callers.push_back(std::make_unique<TelnetCaller>(port));
    ASSERT_TRUE(callers.back()->ReadUntil("First name:  ", kWait)) << n << callers.back()->data();
  }
  // The first registers; the second logs on as the same user elsewhere.
  TelnetCaller& ann = *callers[0];
  ann.Send("Ann\r");
  ASSERT_TRUE(ann.ReadUntil("Last name:  ", kWait));
  ann.Send("Caller\r");
  ASSERT_TRUE(ann.ReadUntil("Password:  ", kWait));
  ann.Send("secret\r");
  ASSERT_TRUE(ann.ReadUntil("NEW user (y/N)?  ", kWait));
  ann.Send("y\r");
  ASSERT_TRUE(ann.ReadUntil("State):  ", kWait));
  ann.Send("Here\r");
  ASSERT_TRUE(ann.ReadUntil("Press any key", kWait));
  TelnetCaller& again = *callers[1];
  again.Send("Ann\r");
  ASSERT_TRUE(again.ReadUntil("Last name:  ", kWait));
  again.Send("Caller\r");
  ASSERT_TRUE(again.ReadUntil("Password:  ", kWait));
  again.Send("secret\r");
  EXPECT_TRUE(again.ReadUntil("Can't LOG ON - You are already on line", kWait)) << again.data();
}

}  // namespace
