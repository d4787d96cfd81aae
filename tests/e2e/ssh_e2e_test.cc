// Calls to the real veko binary over SSH beside telnet on the one line: the
// board runs on a pty and callers come in with the OpenSSH client (ssh -tt on
// a pty of its own) or with socat as a raw telnet client.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/pty_process.h"
#include "testing/stalled_ssh.h"

namespace {

using e2e::BoardDir;
using e2e::FindLine;
using e2e::Joined;
using e2e::kWait;
using e2e::NodeLogLines;
using e2e::OutputCursor;
using testing_support::PtyOptions;
using testing_support::PtyProcess;

#define SKIP_WITHOUT_CLIENTS()                                                                \
  if (!std::filesystem::exists("/usr/bin/ssh") || !std::filesystem::exists("/usr/bin/socat")) \
  GTEST_SKIP() << "ssh or socat is not installed"

// A board directory with a telnet and an SSH listener on ports nobody uses.
struct TwoWayBoard {
  TwoWayBoard()
      : telnet(e2e::UnusedTcpPort()),
        ssh(UnusedOtherThan(telnet)),
        dir("COM_PORT=1\r\nCOM1_DEVICE=telnet:127.0.0.1:" + std::to_string(telnet) +
            ",ssh:127.0.0.1:" + std::to_string(ssh) +
            "\r\nMODEM_TIMER=1\r\nCARRIER_DETECT_TIMER=10\r\n") {}
  static int UnusedOtherThan(int port) {
    for (;;) {
      if (const int other = e2e::UnusedTcpPort(); other != port) return other;
    }
  }
  int telnet, ssh;
  BoardDir dir;
};

struct Caller {
  Caller(const std::vector<std::string>& command, const std::string& directory,
         const PtyOptions& options = {})
      : process(command.front(), {command.begin() + 1, command.end()}, directory, options),
        out(process) {}
  PtyProcess process;
  OutputCursor out;
};

// The OpenSSH client, with no user configuration, keeping the board's host
// key in the board directory's known_hosts: new keys are taken with
// `accept_new`, else a key that is not the known one fails the call.
std::vector<std::string> SshClient(const TwoWayBoard& board, bool accept_new,
                                   const std::vector<std::string>& extra = {"-tt"}) {
  std::vector<std::string> command = {
      "/usr/bin/ssh",
      "-F",
      "/dev/null",
      "-p",
      std::to_string(board.ssh),
      "-o",
      "UserKnownHostsFile=" + board.dir.path() + "/known_hosts",
      "-o",
      std::string("StrictHostKeyChecking=") + (accept_new ? "accept-new" : "yes"),
      "-o",
      "BatchMode=yes",
      "-o",
      "LogLevel=ERROR"};
  command.insert(command.end(), extra.begin(), extra.end());
  command.push_back("bbs@127.0.0.1");
  return command;
}

std::vector<std::string> RawTelnet(int port) {
  return {"/usr/bin/socat", "-,raw,echo=0", "TCP:127.0.0.1:" + std::to_string(port)};
}

// `prompted`: the first prompt has been matched already.
testing::AssertionResult Register(OutputCursor& caller, const std::string& first,
                                  const std::string& last, bool prompted = false) {
  const std::pair<const char*, std::string> steps[] = {
      {prompted ? "" : "First name:  ", first + "\r"},
      {" Last name:  ", last + "\r"},
      {"  Password:  ", "secret9\r"},
      {"Are you a NEW user (y/N)?", "y\r"},
      {"Calling from (City & State):  ", "Anywhere\r"},
      {"Press any key to continue", "\r"},
  };
  for (const auto& [prompt, keys] : steps) {
    if (auto shown = caller.Answer(prompt, keys); !shown) return shown;
  }
  return caller.Expect("Quit (ESC)");
}

testing::AssertionResult LogOff(Caller& caller) {
  caller.process.Send("q\r");
  if (auto shown = caller.out.Answer("Log off (y/N)?", "y\r"); !shown) return shown;
  return caller.out.Expect("Thanks for calling!");
}

// A run of the board on its console pty, up to the waiting screen.
struct BoardRun {
  explicit BoardRun(const TwoWayBoard& board)
      : veko(VEKO_BINARY, {"/RU"}, board.dir.path()), console(veko) {}
  PtyProcess veko;
  OutputCursor console;
};

// A new caller registers over SSH and logs off; NODE.LOG tells how he came
// in. The next run has the same host key: the strict known_hosts check passes.
TEST(SshE2eTest, NewCallerRegistersOverSshAndTheHostKeyStays) {
  SKIP_WITHOUT_CLIENTS();
  TwoWayBoard board;
  {
    BoardRun run(board);
    ASSERT_TRUE(run.console.Expect("Local (CR), Quit (ESC)"));
    Caller caller(SshClient(board, true), board.dir.path());
    ASSERT_TRUE(run.console.Expect("RING:  Waiting for CARRIER"));
    ASSERT_TRUE(run.console.Expect("CONNECT 38400"));
    ASSERT_TRUE(Register(caller.out, "Ada", "Lovelace"));
    ASSERT_TRUE(LogOff(caller));
    EXPECT_NE(caller.process.WaitExit(kWait), -1) << "the board did not end the SSH call";
    EXPECT_EQ(run.veko.WaitExit(kWait), 0) << run.veko.ScreenText();
  }
  ASSERT_TRUE(board.dir.Exists("ssh_host_ed25519_key"));
  EXPECT_EQ(std::filesystem::status(board.dir.path() + "/ssh_host_ed25519_key").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const auto lines = NodeLogLines(board.dir.Read("node.log"));
  const int connect = FindLine(lines, "CONNECT 38400");
  ASSERT_GE(connect, 0) << Joined(lines);
  ASSERT_LT(connect + 1, static_cast<int>(lines.size()));
  EXPECT_EQ(lines[connect + 1].rfind("Via ssh from 127.0.0.1:", 0), 0u) << Joined(lines);
  EXPECT_EQ(board.dir.Read("user.log").substr(38, 9), "Lovelace\r");

  BoardRun again(board);
  ASSERT_TRUE(again.console.Expect("Local (CR), Quit (ESC)"));
  Caller caller(SshClient(board, false), board.dir.path());
  ASSERT_TRUE(caller.out.Answer("First name:  ", "Ada\r"));
  ASSERT_TRUE(caller.out.Answer(" Last name:  ", "Lovelace\r"));
  ASSERT_TRUE(caller.out.Answer("  Password:  ", "secret9\r"));
  ASSERT_TRUE(caller.out.Expect("Quit (ESC)"));
  ASSERT_TRUE(LogOff(caller));
  EXPECT_EQ(again.veko.WaitExit(kWait), 0) << again.veko.ScreenText();
}

// The line is single: a telnet caller during an SSH call hears it is busy,
// and an SSH caller during a telnet call too, each in his own protocol.
TEST(SshE2eTest, ASecondCallerOnEitherListenerIsToldTheLineIsBusy) {
  SKIP_WITHOUT_CLIENTS();
  TwoWayBoard board;
  {
    BoardRun run(board);
    ASSERT_TRUE(run.console.Expect("Local (CR), Quit (ESC)"));
    Caller first(SshClient(board, true), board.dir.path());
    ASSERT_TRUE(first.out.Expect("First name:  "));
    Caller second(RawTelnet(board.telnet), board.dir.path());
    ASSERT_TRUE(second.out.Expect("The line is busy. Please call again later."));
    EXPECT_NE(second.process.WaitExit(kWait), -1) << "the busy caller was not closed";
    first.process.Signal(SIGTERM);  // hangs up: the run ends
    first.process.WaitExit(kWait);
    run.veko.WaitExit(kWait);
  }
  BoardRun run(board);
  ASSERT_TRUE(run.console.Expect("Local (CR), Quit (ESC)"));
  Caller first(RawTelnet(board.telnet), board.dir.path());
  ASSERT_TRUE(first.out.Expect("First name:  "));
  Caller second(SshClient(board, true), board.dir.path());
  ASSERT_TRUE(second.out.Expect("The line is busy. Please call again later."));
  EXPECT_NE(second.process.WaitExit(kWait), -1) << "the busy SSH caller was not closed";
  EXPECT_EQ(second.process.Transcript().find("First name"), std::string::npos);
  ASSERT_TRUE(Register(first.out, "Grace", "Hopper", true));
  ASSERT_TRUE(LogOff(first));
  EXPECT_EQ(run.veko.WaitExit(kWait), 0) << run.veko.ScreenText();
  const auto lines = NodeLogLines(board.dir.Read("node.log"));
  EXPECT_GE(FindLine(lines, "Via telnet from 127.0.0.1:"), 0) << Joined(lines);
}

// sftp, forwarded ports either way and a remote command are refused and
// never ring the board; the interactive caller after them is served, also
// while a connection that asked for a forwarded port is still open.
TEST(SshE2eTest, SftpForwardingAndCommandsAreRefused) {
  SKIP_WITHOUT_CLIENTS();
  TwoWayBoard board;
  BoardRun run(board);
  ASSERT_TRUE(run.console.Expect("Local (CR), Quit (ESC)"));
  struct Case {
    std::vector<std::string> options;
    std::string command;
  };
  const std::vector<Case> refused = {
      {{"-T", "-s"}, "sftp"},  // the subsystem
      {{"-T"}, "ls"},          // a remote command
      {{"-N", "-o", "ExitOnForwardFailure=yes", "-R",
        std::to_string(e2e::UnusedTcpPort()) + ":127.0.0.1:22"},
       ""},
  };
  for (const Case& c : refused) {
    std::vector<std::string> command = SshClient(board, true, c.options);
    if (!c.command.empty()) command.push_back(c.command);
    Caller caller(command, board.dir.path());
    const int status = caller.process.WaitExit(kWait);
    EXPECT_NE(status, -1) << "not refused: " << Joined(command) << caller.process.Transcript();
    EXPECT_NE(status, 0) << Joined(command);
    EXPECT_EQ(caller.process.Transcript().find("First name"), std::string::npos);
  }
  // A local forward: the connection stays up, each forwarded connection is
  // refused.
  const int forwarded = e2e::UnusedTcpPort();
  Caller tunnel(SshClient(board, true,
                          {"-N", "-L",
                           "127.0.0.1:" + std::to_string(forwarded) +
                               ":127.0.0.1:" + std::to_string(board.telnet)}),
                board.dir.path());
  tunnel.process.Settle(1);
  Caller through(RawTelnet(forwarded), board.dir.path());
  EXPECT_NE(through.process.WaitExit(kWait), -1);
  EXPECT_EQ(through.process.Transcript().find("First name"), std::string::npos);
  EXPECT_EQ(run.console.Rest().find("RING"), std::string::npos);

  Caller caller(SshClient(board, true), board.dir.path());
  ASSERT_TRUE(Register(caller.out, "Alan", "Turing"));
  ASSERT_TRUE(LogOff(caller));
  EXPECT_EQ(run.veko.WaitExit(kWait), 0) << run.veko.ScreenText();
  EXPECT_EQ(e2e::CountOf(run.veko.Transcript(), "RING:  Waiting for CARRIER"), 1);
  tunnel.process.Signal(SIGTERM);
  // Each refused connection is one line in the SysOp's log.
  const auto lines = NodeLogLines(board.dir.Read("node.log"));
  for (const char* why : {"subsystem sftp refused", "exec refused", "forwarding refused"}) {
    EXPECT_EQ(e2e::CountOf(Joined(lines), why), 1) << why << "\n" << Joined(lines);
  }
}

// The loader holds both listeners for all the runs: an SSH caller who dials
// while one run ends is answered by the next one.
TEST(SshE2eTest, TheLoaderHoldsEveryListenerOfTheLine) {
  SKIP_WITHOUT_CLIENTS();
  TwoWayBoard board;
  std::ifstream loader(std::string(VEKO_SOURCE_DIR) + "/demo/bbs.sh", std::ios::binary);
  std::stringstream script;
  script << loader.rdbuf();
  board.dir.Write("bbs.sh", script.str());
  PtyProcess bbs("/bin/sh", {board.dir.path() + "/bbs.sh"}, board.dir.path(),
                 {.environment = {{"VEKO", VEKO_BINARY}}});
  ASSERT_TRUE(bbs.started()) << bbs.start_error();
  OutputCursor console(bbs);
  ASSERT_TRUE(console.Expect("Waiting for call # 1"));
  {
    Caller first(SshClient(board, true), board.dir.path());
    ASSERT_TRUE(first.out.Expect("First name:  "));
    first.process.Signal(SIGTERM);
    first.process.WaitExit(kWait);
  }
  Caller second(SshClient(board, false), board.dir.path());  // at once, while the run ends
  EXPECT_TRUE(second.out.Expect("First name:  "));
  EXPECT_EQ(second.process.Transcript().find("busy"), std::string::npos);
  EXPECT_TRUE(console.Expect("Waiting for call # 2"));
  Caller third(RawTelnet(board.telnet),
               board.dir.path());  // busy meanwhile, from the next run's line
  EXPECT_TRUE(third.out.Expect("The line is busy"));
  second.process.Signal(SIGTERM);
  ASSERT_TRUE(console.Expect("Waiting for call # 3"));
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  bbs.Send("\x1b");
  EXPECT_EQ(bbs.WaitExit(kWait), 0) << bbs.ScreenText();
}

// Connections that never finish their handshake, from eight addresses, four
// each (as many as the listener holds at once) and more all the while: an
// SSH caller from elsewhere still reaches the log-in prompt at once, and the
// board is never rung for them.
TEST(SshE2eTest, StalledHandshakesFromAFewAddressesKeepNoCallerOut) {
  SKIP_WITHOUT_CLIENTS();
  TwoWayBoard board;
  BoardRun run(board);
  ASSERT_TRUE(run.console.Expect("Local (CR), Quit (ESC)"));
  std::vector<int> stalled;
  for (int from = 1; from <= 8; ++from) {
    for (int i = 0; i < 4; ++i) {
      stalled.push_back(testing_support::StalledSshConnection(board.ssh, from, i % 2 == 0));
      EXPECT_GE(stalled.back(), 0) << "the listener took no more";
    }
  }
  run.veko.Settle(1);  // the board takes them all in
  auto flood = std::make_unique<testing_support::StalledSshFlood>(board.ssh, 8);
  Caller caller(SshClient(board, true, {"-tt", "-b", "127.0.0.9"}), board.dir.path());
  const bool prompted = caller.out.Next("First name:  ");
  flood.reset();
  testing_support::CloseAll(stalled);
  ASSERT_TRUE(prompted) << caller.process.Transcript();
  ASSERT_TRUE(Register(caller.out, "Honest", "Caller", true));
  ASSERT_TRUE(LogOff(caller));
  EXPECT_EQ(run.veko.WaitExit(kWait), 0) << run.veko.ScreenText();
  EXPECT_EQ(e2e::CountOf(run.veko.Transcript(), "RING:  Waiting for CARRIER"), 1);
  const auto lines = NodeLogLines(board.dir.Read("node.log"));
  EXPECT_GE(FindLine(lines, "Via ssh from 127.0.0.9:"), 0) << Joined(lines);
}

// A host key file that is there but cannot be read stops the start with a
// clear reason, and no new key is made over it.
TEST(SshE2eTest, AnUnreadableHostKeyIsAStartUpError) {
  TwoWayBoard board;
  board.dir.Write("ssh_host_ed25519_key", "not a key\n");
  BoardRun run(board);
  run.veko.WaitExit(kWait);
  EXPECT_EQ(board.dir.Read("ssh_host_ed25519_key"), "not a key\n");
  const auto lines = NodeLogLines(board.dir.Read("node.log"));
  EXPECT_GE(FindLine(lines, "COM1: SSH host key ssh_host_ed25519_key"), 0) << Joined(lines);
}

// The SSH way in is a module beside the program: a program without it still
// runs a telnet-only board, and stops the start of a board that names SSH
// with the reason, as a missing device does.
TEST(SshE2eTest, AProgramWithoutItsSshModuleSaysSoAtTheStart) {
  TwoWayBoard board;
  const std::filesystem::path alone = std::filesystem::path(board.dir.path()) / "bin";
  std::filesystem::create_directory(alone);
  std::filesystem::copy_file(VEKO_BINARY, alone / "veko");
  PtyProcess veko((alone / "veko").string(), {"/RU"}, board.dir.path());
  veko.WaitExit(kWait);
  const auto lines = NodeLogLines(board.dir.Read("node.log"));
  EXPECT_GE(FindLine(lines, "SSH: veko_ssh.so is not installed"), 0)
      << Joined(lines) << veko.ScreenText();
}

}  // namespace
