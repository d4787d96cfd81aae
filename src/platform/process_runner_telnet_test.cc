// The process runner on the telnet modem: a child relayed through its own
// pseudo-terminal and the telnet codec, with a caller on a plain TCP socket
// or the system's telnet client.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "netmodem/network_modem.h"
#include "netmodem/telnet_codec.h"
#include "platform/line_selector.h"
#include "platform/process_runner.h"
#include "testing/process_runner_support.h"
#include "testing/pty_process.h"
#include "testing/tcp_caller.h"

namespace platform {
namespace {

using netmodem::HayesOptions;
using netmodem::Listener;
using netmodem::NetworkModem;
using netmodem::NetworkOptions;
using netmodem::TelnetCodec;

NetworkOptions Network(CharsetSetting charset, std::string host_key = "ssh_host_ed25519_key") {
  NetworkOptions options;
  options.charset = charset;
  options.ssh_host_key = std::move(host_key);
  return options;
}

using namespace std::string_literals;
using testing_support::ProcessGone;
using testing_support::ScriptDir;
using testing_support::TcpCaller;

const std::string IAC = "\xff", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe",
                  BINARY = "\x00"s;
const std::string kOffers = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfd\x1f";

bool PollUntil(const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// The board's side of the telnet modem, as modem_control drives it; the
// escape character is '+' with a guard time of 0.1 s.
class Board {
 public:
  explicit Board(CharsetSetting charset = CharsetSetting::kCp437)
      : port({Listener{Listener::Kind::kTelnet, "127.0.0.1", 0}},
             HayesOptions{.answer_delay = 0.05}, Network(charset)) {
    EXPECT_TRUE(port.Open(LineSettings{}));
    EXPECT_TRUE(Command("ATZ\r\n"));
    EXPECT_TRUE(Command("ATE0F1M0Q0V1X1S0=1S12=5\r\n"));
  }
  int tcp_port() const { return port.BoundPort(); }

  std::string ReadFor(std::string_view text, double seconds) {
    std::string seen;
    PollUntil(
        [&] {
          seen += port.ReadAvailable();
          return seen.find(text) != std::string::npos;
        },
        seconds);
    return seen;
  }
  bool Command(std::string_view text) {
    port.Write(text);
    return ReadFor("OK", 2).find("OK") != std::string::npos;
  }
  // Ring, flush, carrier, connect message.
  void Answer() {
    ASSERT_NE(ReadFor("RING", 5).find("RING"), std::string::npos);
    while (!port.ReadAvailable().empty()) {
    }
    ASSERT_TRUE(PollUntil([&] { return port.Carrier(); }, 5));
    ASSERT_NE(ReadFor("CONNECT", 2).find("CONNECT 38400"), std::string::npos);
  }

  NetworkModem port;
};

TEST(TelnetRun, TheCallersLineReachesTheChildAndIacComesBackIntact) {
  if (::access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no telnet client";
  Board board;
  ScriptDir dir;
  testing_support::PtyProcess telnet(
      "/usr/bin/telnet", {"127.0.0.1", std::to_string(board.tcp_port())}, dir.path().string());
  ASSERT_TRUE(telnet.started()) << telnet.start_error();
  board.Answer();
  board.port.Write("Welcome\r\n");
  ASSERT_TRUE(telnet.WaitFor("Welcome", 10)) << telnet.ScreenText();

  dir.Write("DOOR.BAT", "read line\nprintf 'got:%s\\377\\376\\n' \"$line\"\n");
  telnet.Send("hello there\r");  // waits in the socket until the relay reads it
  PosixProcessRunner runner;
  ChildOutcome outcome;
  std::string error;
  ASSERT_TRUE(runner.Run(dir.Launch("DOOR.BAT", {}), &board.port, &outcome, &error)) << error;
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_FALSE(outcome.carrier_lost);
  EXPECT_TRUE(telnet.WaitForOutput("got:hello there\xff\xfe\r\n", 10)) << telnet.Transcript();

  // The call goes on with the board, the modem as it was.
  EXPECT_TRUE(board.port.Carrier());
  board.port.Write("Back at the board\r\n");
  EXPECT_TRUE(telnet.WaitFor("Back at the board", 10)) << telnet.ScreenText();
  telnet.Send("x\r");
  EXPECT_EQ(board.ReadFor("\r", 10), "x\r");
}

// A UTF-8 caller who reported his window: the child's terminal has that size,
// and the child's bytes reach him untranslated while the board's are UTF-8.
TEST(TelnetRun, TheChildGetsTheCallersWindowAndUntranslatedBytes) {
  Board board(CharsetSetting::kAuto);
  TcpCaller caller(board.tcp_port());
  const std::string SB = "\xfa", SE = "\xf0";
  caller.Send(IAC + WILL + "\x1f" + IAC + SB + "\x1f\x00\x64\x00\x1e"s + IAC + SE + IAC + WILL +
              "\x18" + IAC + SB + "\x18\x00"s + "XTERM" + IAC + SE);
  board.Answer();
  ASSERT_TRUE(caller.ReadUntil(kOffers + IAC + DO + "\x18", 5));
  EXPECT_EQ(board.port.CallCharset(), Charset::kUtf8);
  EXPECT_EQ(board.port.CallerWindow().columns, 100);
  EXPECT_EQ(board.port.CallerWindow().rows, 30);
  board.port.Write("\xc9\r\n");
  ASSERT_TRUE(caller.ReadUntil("\xe2\x95\x94\r\n", 5)) << testing::PrintToString(caller.received());

  ScriptDir dir;
  dir.Write("DOOR.BAT", "printf 'size:%s\\311\\n' \"$(stty size)\"\n");
  PosixProcessRunner runner;
  ChildOutcome outcome;
  std::string error;
  ASSERT_TRUE(runner.Run(dir.Launch("DOOR.BAT", {}), &board.port, &outcome, &error)) << error;
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_TRUE(caller.ReadUntil("size:30 100\xc9\r\n", 5))
      << testing::PrintToString(caller.received());
}

// Over SSH a transfer gets the caller's bytes unchanged both ways (no telnet
// escaping), on a plain channel: no terminal.
TEST(TelnetRun, OverSshTheChildGetsTheCallersBytesUnchanged) {
  if (::access("/usr/bin/ssh", X_OK) != 0) GTEST_SKIP() << "no ssh client";
  ScriptDir dir;
  NetworkModem port({Listener{Listener::Kind::kSsh, "127.0.0.1", 0}},
                    HayesOptions{.answer_delay = 0.05},
                    Network(CharsetSetting::kCp437, (dir.path() / "host_key").string()));
  ASSERT_TRUE(port.Open(LineSettings{}));
  testing_support::PtyProcess ssh(
      "/usr/bin/ssh",
      {"-tt", "-F", "/dev/null", "-p", std::to_string(port.BoundPort()), "-o",
       "UserKnownHostsFile=/dev/null", "-o", "StrictHostKeyChecking=no", "-o", "LogLevel=ERROR",
       "bbs@127.0.0.1"},
      dir.path().string());
  ASSERT_TRUE(ssh.started()) << ssh.start_error();
  std::string seen;
  ASSERT_TRUE(PollUntil(
      [&] {
        seen += port.ReadAvailable();
        return seen.find("RING") != std::string::npos;
      },
      15))
      << seen;
  while (!port.ReadAvailable().empty()) {
  }
  ASSERT_TRUE(PollUntil([&] { return port.Carrier(); }, 5));
  EXPECT_EQ(port.CallOrigin().rfind("Via ssh from 127.0.0.1:", 0), 0u) << port.CallOrigin();
  port.Write("ready\r\n");
  ASSERT_TRUE(ssh.WaitForOutput("ready", 10)) << ssh.Transcript();

  dir.Write("FTX.BAT", "head -c 4 > got.bin\n[ -t 0 ] || printf 'A\\377B\\001 no terminal'\n");
  ssh.Send("\xff\x01z\xfe");
  ChildLaunch launch = dir.Launch("FTX.BAT", {});
  launch.binary = true;
  PosixProcessRunner runner;
  ChildOutcome outcome;
  std::string error;
  ASSERT_TRUE(runner.Run(launch, &port, &outcome, &error)) << error;
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(dir.Read("got.bin"), "\xff\x01z\xfe");
  EXPECT_TRUE(
      ssh.WaitForOutput("A\xff"
                        "B\x01 no terminal",
                        10))
      << testing::PrintToString(ssh.Transcript());
  ssh.Signal(SIGTERM);
}

TEST(TelnetRun, ATransferIsEightBitCleanBothWaysAndHasNoEscape) {
  Board board;
  TcpCaller caller(board.tcp_port());
  board.Answer();
  ASSERT_TRUE(caller.ReadUntil(kOffers, 5));

  ScriptDir dir;
  // "+++" with the guard time around it would put the modem in command mode
  // if the relay went through it.
  dir.Write("FTX.BAT",
            "head -c 8 > got.bin\n"
            "printf 'A\\377B\\000\\r\\n'\n"
            "sleep 0.3; printf '+++'; sleep 0.3; printf 'end'\n");
  // The client's yes to BINARY is read only after the board's offer of it
  // has gone out, so it may travel ahead of the data.
  caller.Send(IAC + DO + BINARY + IAC + WILL + BINARY + "\xff\xff\r\0\r\nz\x03\x7f"s);
  ChildLaunch launch = dir.Launch("FTX.BAT", {});
  launch.binary = true;
  PosixProcessRunner runner;
  ChildOutcome outcome;
  std::string error;
  ASSERT_TRUE(runner.Run(launch, &board.port, &outcome, &error)) << error;
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(dir.Read("got.bin"), "\xff\r\0\r\nz\x03\x7f"s);

  const std::string binary_off = IAC + WONT + BINARY + IAC + DONT + BINARY;
  ASSERT_TRUE(caller.ReadUntil(binary_off, 5)) << testing::PrintToString(caller.received());
  EXPECT_EQ(caller.received(), kOffers + IAC + WILL + BINARY + IAC + DO + BINARY +
                                   "A\xff\xff"
                                   "B\0\r\n+++end"s +
                                   binary_off);

  // Still on line, and the caller's line ends are folded again.
  EXPECT_EQ(board.port.ReadAvailable(), "");
  board.port.Write("after");
  EXPECT_TRUE(caller.ReadUntil("after", 5));
  caller.Send("a\r\0"s);
  EXPECT_EQ(board.ReadFor("\r", 5), "a\r");
}

TEST(TelnetRun, ABigTransferPassesByteForByteThroughBoundedBuffers) {
  Board board;
  TcpCaller caller(board.tcp_port());
  board.Answer();
  std::mt19937 random(7);
  const auto noise = [&](std::size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 4 == 0 ? 0xff : random() & 0xff);
    return bytes;
  };
  const std::string download = noise(1 << 20), upload = noise(1 << 18);
  ScriptDir dir;
  dir.Write("big.bin", download);
  // The caller reads nothing until the whole download has been sent: the
  // child waits on a full terminal meanwhile, and the board keeps no more
  // than its bounded buffers.
  dir.Write("FTX.BAT", "cat big.bin\nprintf 'END-OF-DATA'\nhead -c 262144 > got.bin\n");
  std::thread caller_side([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    caller.ReadUntil("END-OF-DATA", 60);
    TelnetCodec encoder;
    encoder.FromBoard(upload);
    caller.Send(encoder.TakeNetwork());
  });
  ChildLaunch launch = dir.Launch("FTX.BAT", {});
  launch.binary = true;
  PosixProcessRunner runner;
  ChildOutcome outcome;
  std::string error;
  const bool ran = runner.Run(launch, &board.port, &outcome, &error);
  caller_side.join();
  ASSERT_TRUE(ran) << error;
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_TRUE(dir.Read("got.bin") == upload) << "the upload differs";

  TelnetCodec decoder;  // the caller's end of the telnet protocol
  decoder.SetBinary(true);
  decoder.FromNetwork(caller.received());
  EXPECT_TRUE(decoder.TakeData() == download + "END-OF-DATA") << "the download differs";
}

// A caller who takes nothing more while a child writes to him (a frozen
// client) is dropped after the stall time, as at the board's own output, and
// the child, blocked on its full line, is ended.
TEST(TelnetRun, ACallerWhoTakesNothingIsDroppedAfterTheStallTime) {
  Board board;
  ASSERT_TRUE(board.port.Open(LineSettings{.stalled_caller_seconds = 1}));
  TcpCaller caller(board.tcp_port(), 4096);
  board.Answer();
  ScriptDir dir;
  dir.Write("big.bin", std::string(16 << 20, 'x'));
  dir.Write("FTX.BAT", "cat big.bin\n");
  ChildLaunch launch = dir.Launch("FTX.BAT", {});
  launch.binary = true;
  PosixProcessRunner runner({.hangup_grace = 0.2, .terminate_grace = 0.2});
  ChildOutcome outcome;
  std::string error;
  ASSERT_TRUE(runner.Run(launch, &board.port, &outcome, &error)) << error;
  EXPECT_TRUE(outcome.carrier_lost);
  EXPECT_EQ(outcome.exit_status, 128 + SIGHUP);
  EXPECT_FALSE(board.port.Carrier());
}

TEST(TelnetRun, WhileAChildRunsTheLineIsBusyAndItsTerminalIsItsOwn) {
  Board board;
  TcpCaller caller(board.tcp_port());
  board.Answer();
  ScriptDir dir;
  dir.Write("DOOR.BAT",
            "stty size > size.txt\n"
            "ls /proc/self/fd > fds.txt\n"
            "while [ ! -e done ]; do sleep 0.05; done\n");
  bool turned_away = false;
  std::thread second_caller([&] {
    TcpCaller second(board.tcp_port());
    turned_away = second.ReadUntil("The line is busy. Please call again later.\r\n", 10) &&
                  second.ClosedByServer(10);
    dir.Write("done", "");
  });
  ChildLaunch launch = dir.Launch("DOOR.BAT", {});
  launch.rows = 30;
  launch.columns = 100;
  PosixProcessRunner runner;
  ChildOutcome outcome;
  std::string error;
  const bool ran = runner.Run(launch, &board.port, &outcome, &error);
  second_caller.join();
  ASSERT_TRUE(ran) << error;
  EXPECT_TRUE(turned_away);
  EXPECT_EQ(dir.Read("size.txt"), "30 100\n");
  // No socket, no listener, no terminal master: 3 is the listing's own.
  EXPECT_EQ(dir.Read("fds.txt"), "0\n1\n2\n3\n");
  EXPECT_TRUE(board.port.Carrier());
}

TEST(TelnetRun, HangUpEndsTheChildsWholeGroupStepByStep) {
  const struct {
    const char* traps;
    int status;
  } cases[] = {
      {"", 128 + SIGHUP},
      {"trap '' HUP", 128 + SIGTERM},
      {"trap '' HUP TERM", 128 + SIGKILL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.traps);
    Board board;
    TcpCaller caller(board.tcp_port());
    board.Answer();
    ScriptDir dir;
    // The grandchild inherits the ignored signals.
    dir.Write("DOOR.BAT", std::string(c.traps) + "\nsleep 100 &\necho $! > grandchild.pid\nwait\n");
    std::thread hang_up([&] {
      dir.WaitFor("grandchild.pid", 10);
      caller.Hangup();
    });
    PosixProcessRunner runner({.hangup_grace = 0.2, .terminate_grace = 0.2});
    ChildOutcome outcome;
    std::string error;
    const bool ran = runner.Run(dir.Launch("DOOR.BAT", {}), &board.port, &outcome, &error);
    hang_up.join();
    ASSERT_TRUE(ran) << error;
    EXPECT_TRUE(outcome.carrier_lost);
    EXPECT_EQ(outcome.exit_status, c.status);
    EXPECT_TRUE(ProcessGone(std::stoi(dir.Read("grandchild.pid"))));
    EXPECT_FALSE(board.port.Carrier());
    EXPECT_NE(board.port.ReadAvailable().find("NO CARRIER"), std::string::npos);
  }
}

// What the child started and sent out of its session and group (setsid),
// shrugging off the hang-up, is ended too, by the hang-up or once the child
// has ended by itself, and reaped: the board is its reaper.
TEST(TelnetRun, WhatLeftTheChildsSessionIsEndedAndReapedToo) {
  const struct {
    const char* name;
    bool hang_up;
  } cases[] = {{"the caller hangs up", true}, {"the child ends by itself", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    TcpCaller caller(board.tcp_port());
    board.Answer();
    ScriptDir dir;
    dir.Write("DOOR.BAT",
              "setsid sh -c 'trap \"\" HUP; echo $$ > stray.pid; exec sleep 100' &\n"
              "while [ ! -s stray.pid ]; do sleep 0.01; done\n" +
                  std::string(c.hang_up ? "sleep 100\n" : ""));
    std::thread hang_up([&] {
      dir.WaitFor("stray.pid", 10);
      if (c.hang_up) caller.Hangup();
    });
    PosixProcessRunner runner({.hangup_grace = 0.2, .terminate_grace = 0.2});
    ChildOutcome outcome;
    std::string error;
    const bool ran = runner.Run(dir.Launch("DOOR.BAT", {}), &board.port, &outcome, &error);
    hang_up.join();
    ASSERT_TRUE(ran) << error;
    EXPECT_EQ(outcome.carrier_lost, c.hang_up);
    const int stray = std::stoi(dir.Read("stray.pid"));
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(stray)))
        << "the process that left the child's session is still there";
  }
}

TEST(TelnetRun, NoCallNoChild) {
  // Through the selector, as the board holds its line.
  LineSelector line(
      [](const LineChoice&) { return std::make_unique<NetworkModem>("127.0.0.1", 0); });
  ASSERT_TRUE(line.Open(LineSettings{}));
  ScriptDir dir;
  dir.Write("DOOR.BAT", "echo ran > ran.txt\n");
  PosixProcessRunner runner;
  ChildOutcome outcome;
  std::string error;
  ASSERT_TRUE(runner.Run(dir.Launch("DOOR.BAT", {}), &line, &outcome, &error)) << error;
  EXPECT_TRUE(outcome.carrier_lost);
  EXPECT_FALSE(dir.Exists("ran.txt"));
}

}  // namespace
}  // namespace platform
