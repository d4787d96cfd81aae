// Several lines on one board directory through the demo's loader, with the
// real veko binary: the lines LINES= asks for, each with its own NODE.LOG and
// its record in ONLINE.LOG; a caller on the one address who sees who is on;
// ESC at line 1's READY menu or SIGTERM stopping the board; each line's
// console in a tmux window of its own, its function keys working there; and
// the demo's four lines called at once by telnet, SSH and a browser, the same
// user refused on a second line, busy only when every line is in a call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
         "NEW_USER_SECURITY=10\r\nLINES=" +
         std::to_string(lines) + "\r\n";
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
    ASSERT_TRUE(caller.ReadUntil("WHO IS ON", kWait)) << caller.data();
    // The list, up to the INFO menu's prompt after it.
    std::string shown;
    ASSERT_TRUE(Eventually([&] {
      caller.ReadUntil("\x01", 0.05);
      shown = caller.data().substr(caller.data().find("WHO IS ON"));
      return shown.find("Quit (ESC)\r\n: ") != std::string::npos;
    })) << shown;
    EXPECT_EQ(e2e::CountOf(shown, "Waiting for a call"), 2) << shown;
    EXPECT_NE(shown.find("* Ann Caller                 INFO menu"), std::string::npos) << shown;
  }  // hangs up

  ASSERT_TRUE(Eventually([&] { return LinesWaiting(dir) == 3; }))
      << LinesWaiting(dir) << dir.Read("online.log") << "\n"
      << dir.Read("line2/node.log") << "\n"
      << dir.Read("line3/node.log") << "\n"
      << dir.Read("node.log");
  // Line 1 at its READY menu (again, if the caller had it).
  ASSERT_TRUE(loader.process.WaitFor("Local (CR), Quit (ESC)", kWait))
      << loader.process.ScreenText();
  loader.process.Send("\x1b");
  EXPECT_EQ(loader.process.WaitExit(kWait), 0) << loader.process.ScreenText();
}

// SIGTERM to the loader on a terminal stops every line at once, line 1's
// run in the foreground too: afterwards a run may take each line again.
TEST(LinesE2eTest, SigtermToTheLoaderStopsEveryLine) {
  const int port = e2e::UnusedTcpPort();
  BoardDir dir(LinesIni(port, 2));
  dir.Write("bbs.sh", LoaderScript());
  Loader loader(dir);
  ASSERT_TRUE(loader.process.started()) << loader.process.start_error();
  ASSERT_TRUE(Eventually([&] { return LinesWaiting(dir) == 2; })) << LinesWaiting(dir);
  loader.process.Signal(SIGTERM);
  EXPECT_EQ(loader.process.WaitExit(kWait), 0) << loader.process.ScreenText();
  for (const char* line : {"/LI:1", "/LI:2"}) {
    PtyProcess run(VEKO_BINARY, {"/RU", "/SH", line}, dir.path());
    EXPECT_TRUE(run.WaitFor("Local (CR), Quit (ESC)", kWait)) << line << run.ScreenText();
    run.Send("\x1b");
    EXPECT_EQ(run.WaitExit(kWait), 1) << line << run.ScreenText();
  }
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
    EXPECT_TRUE(Eventually([&] {
      return pane(window).find("Local (CR), Quit (ESC)") != std::string::npos;
    })) << window
        << ":\n"
        << pane(window);
  }
  EXPECT_TRUE(Eventually([&] { return LinesWaiting(dir) == 3; })) << LinesWaiting(dir);
  tmux({"send-keys", "-t", "veko:line 2", "F2"});
  EXPECT_TRUE(Eventually([&] {
    return pane("line 2").find("Nobody's on line") != std::string::npos;
  })) << pane("line 2");
  tmux({"send-keys", "-t", "veko:line 1", "Escape"});
  EXPECT_TRUE(Eventually([&] {
    return tmux({"has-session", "-t", "veko"}).exit_code != 0;
  })) << tmux({"list-windows"}).out;
}

// The demo board's loader as a service (no console) on its own four lines,
// with a telnet, an SSH and a web address.
struct DemoLines {
  DemoLines()
      : telnet(e2e::UnusedTcpPort()), ssh(OtherPort({telnet})), web(OtherPort({telnet, ssh})) {
    e2e::CopyDemoBoard(dir, telnet);
    std::string ini = dir.Read("VEKO.INI");
    const std::string device = "COM1_DEVICE=telnet:127.0.0.1:" + std::to_string(telnet);
    ini.replace(
        ini.find(device), device.size(),
        device + ",ssh:127.0.0.1:" + std::to_string(ssh) + ",web:127.0.0.1:" + std::to_string(web));
    dir.Write("VEKO.INI", ini);
  }
  static int OtherPort(const std::vector<int>& taken) {
    for (;;) {
      const int port = e2e::UnusedTcpPort();
      if (std::find(taken.begin(), taken.end(), port) == taken.end()) return port;
    }
  }
  int telnet, ssh, web;
  BoardDir dir{""};
};

// A caller on a terminal of his own with a real client: the system's telnet,
// the OpenSSH client, or a browser's WebSocket (web_client.py, which sends
// each line typed with a CR).
struct Caller {
  enum Way { kTelnet, kSsh, kWeb };
  Caller(Way way, const DemoLines& board) : Caller(Command(way, board), board.dir.path()) {}
  Caller(const std::vector<std::string>& command, const std::string& directory)
      : process(command.front(), {command.begin() + 1, command.end()}, directory, Terminal()),
        out(process) {}
  // A terminal that answers cursor reports, as a caller's does.
  static testing_support::PtyOptions Terminal() {
    testing_support::PtyOptions options;
    options.answers_cursor_reports = true;
    return options;
  }
  static std::vector<std::string> Command(Way way, const DemoLines& board) {
    switch (way) {
      case kTelnet:
        return {"/usr/bin/telnet", "127.0.0.1", std::to_string(board.telnet)};
      case kSsh:
        return {"/usr/bin/ssh",
                "-F",
                "/dev/null",
                "-p",
                std::to_string(board.ssh),
                "-o",
                "UserKnownHostsFile=" + board.dir.path() + "/known_hosts",
                "-o",
                "StrictHostKeyChecking=accept-new",
                "-o",
                "BatchMode=yes",
                "-o",
                "LogLevel=ERROR",
                "-tt",
                "bbs@127.0.0.1"};
      case kWeb:
        return {"/usr/bin/python3", VEKO_SOURCE_DIR "/tests/e2e/web_client.py",
                std::to_string(board.web)};
    }
    return {};
  }
  // Up to the password of the name.
  testing::AssertionResult LogOn(const std::string& first, const std::string& last) {
    for (const auto& [prompt, keys] : {std::pair<const char*, std::string>{"First name:  ", first},
                                       {" Last name:  ", last},
                                       {"  Password:  ", "secret9"}}) {
      if (auto shown = out.Answer(prompt, keys + "\r"); !shown) return shown;
    }
    return testing::AssertionSuccess();
  }
  // A new user, on to the MAIN menu.
  testing::AssertionResult Register(const std::string& first, const std::string& last) {
    if (auto shown = LogOn(first, last); !shown) return shown;
    if (auto shown = out.Answer("Are you a NEW user (y/N)?", "y\r"); !shown) return shown;
    if (auto shown = out.Answer("Calling from (City & State):  ", "Anywhere\r"); !shown) {
      return shown;
    }
    return OnToMainMenu();
  }
  // Answers "Press any key" with CR (a whole line for the web caller) until
  // the MAIN menu's prompt has come.
  testing::AssertionResult OnToMainMenu() {
    constexpr std::string_view kPress = "Press any key to continue";
    for (int pause = 0; pause < 20; ++pause) {
      std::size_t press = std::string::npos, main = std::string::npos;
      process.WaitUntil(
          [&] {
            const std::string rest = out.Rest();
            press = rest.find(kPress);
            main = rest.find(e2e::kMainPrompt);
            return press != std::string::npos || main != std::string::npos;
          },
          kWait);
      if (main != std::string::npos && (press == std::string::npos || main < press)) break;
      if (press == std::string::npos) break;
      if (auto shown = out.Answer(kPress, "\r"); !shown) return shown;
    }
    return out.Expect(e2e::kMainPrompt);
  }
  PtyProcess process;
  OutputCursor out;
};

bool HaveClients() {
  for (const char* client : {"/usr/bin/telnet", "/usr/bin/ssh"}) {
    if (!std::filesystem::exists(client)) return false;
  }
  return std::system("/usr/bin/python3 -c 'import websockets' >/dev/null 2>&1") == 0;
}

// The demo's four lines on its one telnet, SSH and web address, called at
// once: while a line is in a call the next caller gets a free one, whatever
// way he comes in; a user on one line is refused on another; a caller sees
// who is on the other lines; a caller hears the line is busy only once all
// four are in a call, and gets the line a caller leaves.
TEST(LinesE2eTest, TheDemosFourLinesTakeTelnetSshAndWebCallersAtOnce) {
  if (!HaveClients()) GTEST_SKIP() << "telnet, ssh or python3-websockets is missing";
  DemoLines board;
  PtyProcess loader("/bin/sh", {board.dir.path() + "/bbs.sh"}, board.dir.path(),
                    {.environment = {{"VEKO", VEKO_BINARY}}, .stdin_from_null = true});
  struct Stop {
    PtyProcess& loader;
    ~Stop() {
      loader.Signal(SIGTERM);
      loader.WaitExit(kWait);
    }
  } stop{loader};
  ASSERT_TRUE(loader.started()) << loader.start_error();
  ASSERT_TRUE(Eventually([&] { return LinesWaiting(board.dir) == 4; }))
      << LinesWaiting(board.dir) << loader.Transcript();
  // The four first starts at once on a new board: none of them fails.
  for (const char* log : {"node.log", "line2/node.log", "line3/node.log", "line4/node.log"}) {
    const std::vector<std::string> lines = e2e::NodeLogLines(board.dir.Read(log));
    EXPECT_EQ(e2e::FindLine(lines, "ERROR:"), -1) << log << "\n" << e2e::Joined(lines);
  }

  Caller ann(Caller::kTelnet, board);
  ASSERT_TRUE(ann.Register("Ann", "Caller"));
  // Ann's line is in a call: an SSH caller gets another line, where Ann may
  // not log on a second time.
  {
    Caller again(Caller::kSsh, board);
    ASSERT_TRUE(again.LogOn("Ann", "Caller"));
    EXPECT_TRUE(again.out.Expect("Can't LOG ON - You are already on line"));
    EXPECT_GE(again.process.WaitExit(kWait), 0) << again.process.Transcript();
  }
  Caller bob(Caller::kSsh, board);
  ASSERT_TRUE(bob.Register("Bob", "Remote"));
  Caller cy(Caller::kWeb, board);
  ASSERT_TRUE(cy.Register("Cy", "Browser"));
  auto dee = std::make_unique<Caller>(Caller::kTelnet, board);
  ASSERT_TRUE(dee->out.Expect("First name:  "));
  EXPECT_TRUE(Eventually([&] { return LinesWaiting(board.dir) == 0; })) << LinesWaiting(board.dir);

  // Every line is in a call: the next caller hears so.
  {
    Caller busy(Caller::kTelnet, board);
    EXPECT_TRUE(busy.out.Expect("The line is busy. Please call again later."));
    EXPECT_EQ(busy.out.Rest().find("First name:"), std::string::npos);
  }

  // Who is on: Ann sees herself, Bob and Cy at their menus, and the fourth
  // line logging in.
  ann.process.Send("i\r");
  ASSERT_TRUE(ann.out.Answer("Copyright, Who, Quit (ESC)", "w\r"));
  ASSERT_TRUE(ann.out.Expect("WHO IS ON"));
  ASSERT_TRUE(ann.out.Expect("Quit (ESC)"));
  const std::string& seen = ann.process.Transcript();
  const std::string who = seen.substr(seen.rfind("WHO IS ON"));
  EXPECT_NE(who.find("* Ann Caller"), std::string::npos) << who;
  EXPECT_NE(who.find("  Bob Remote"), std::string::npos) << who;
  EXPECT_NE(who.find("  Cy Browser"), std::string::npos) << who;
  EXPECT_NE(who.find("Logging in"), std::string::npos) << who;
  EXPECT_EQ(e2e::CountOf(who, "MAIN menu"), 2) << who;

  // The fourth caller leaves: his line is free for the next. (Callers in
  // the moments after one heard busy may hear it too, from a line still in
  // a call; like a caller, this one dials again when he does.)
  dee.reset();
  ASSERT_TRUE(Eventually([&] { return LinesWaiting(board.dir) == 1; })) << LinesWaiting(board.dir);
  bool answered = false;
  std::string heard;
  for (int dial = 0; dial < 10 && !answered; ++dial) {
    Caller next(Caller::kTelnet, board);
    next.process.WaitUntil(
        [&] {
          const std::string rest = next.out.Rest();
          return rest.find("First name:  ") != std::string::npos ||
                 rest.find("Connection closed") != std::string::npos;
        },
        kWait);
    heard = next.out.Rest();
    answered = heard.find("First name:  ") != std::string::npos;
  }
  EXPECT_TRUE(answered) << heard;
}

}  // namespace
