// Calls to the real veko binary over its telnet modem: the board runs on a
// pty (the SysOp's console) and callers come in over TCP on 127.0.0.1, with
// the system's telnet client or with socat as a raw client that speaks no
// telnet. Each test has a board directory and a port of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/pty_process.h"
#include "users/user_record.h"

namespace {

using e2e::BoardDir;
using e2e::FindLine;
using e2e::Joined;
using e2e::kWait;
using e2e::NodeLogLines;
using e2e::OutputCursor;
using testing_support::PtyProcess;

constexpr char kF2[] = "\x1bOQ";
constexpr char kF6[] = "\x1b[17~";
// LOGIN.BLT: a plain line and an ANSI colour line, which the caller must get
// byte for byte.
constexpr char kLoginPlain[] = "Welcome to the test board, caller.";
constexpr char kLoginAnsi[] = "\x1b[1;33mBright yellow news\x1b[0m";

std::string TelnetIni(int port) {
  return "COM_PORT=1\r\nCOM1_DEVICE=telnet:127.0.0.1:" + std::to_string(port) +
         "\r\nMODEM_TIMER=1\r\nCARRIER_DETECT_TIMER=10\r\n";
}

// A board directory for the telnet modem on a port nobody uses.
struct TelnetBoardDir {
  TelnetBoardDir() : port(e2e::UnusedTcpPort()), dir(TelnetIni(port)) {
    dir.Write("login.blt", std::string(kLoginPlain) + "\r\n" + kLoginAnsi + "\r\n");
  }
  int port;
  BoardDir dir;
};

// A client program on a pty of its own, its output followed in order.
struct Caller {
  Caller(const std::vector<std::string>& command, const std::string& directory)
      : process(command.front(), {command.begin() + 1, command.end()}, directory), out(process) {}
  PtyProcess process;
  OutputCursor out;
};

// The callers' programs come from the telnet and socat packages.
#define SKIP_WITHOUT_CLIENTS()                                                                   \
  if (!std::filesystem::exists("/usr/bin/telnet") || !std::filesystem::exists("/usr/bin/socat")) \
  GTEST_SKIP() << "telnet or socat is not installed"

std::vector<std::string> TelnetClient(int port) {
  return {"/usr/bin/telnet", "127.0.0.1", std::to_string(port)};
}
// socat keeps its pty raw and silent, so that the caller's bytes reach the
// board exactly as typed and the board's bytes reach the screen unchanged.
std::vector<std::string> RawClient(int port) {
  return {"/usr/bin/socat", "-,raw,echo=0", "TCP:127.0.0.1:" + std::to_string(port)};
}

struct Person {
  const char* first;
  const char* last;
  const char* password;
  const char* from;
};
constexpr Person kGrace{"Grace", "Hopper", "Cobol59", "Arlington"};

// A new caller's registration as the caller types it, `enter` ending each
// entry, up to the MAIN menu's prompt.
testing::AssertionResult Register(OutputCursor& caller, const Person& person,
                                  const std::string& enter) {
  const std::pair<const char*, std::string> steps[] = {
      {"First name:  ", person.first + enter},
      {" Last name:  ", person.last + enter},
      {"  Password:  ", person.password + enter},
      {"Are you a NEW user (y/N)?", "y" + enter},
      {"Calling from (City & State):  ", person.from + enter},
      {"Press any key to continue", enter},  // the copyright screen
  };
  for (const auto& [prompt, keys] : steps) {
    if (auto shown = caller.Answer(prompt, keys); !shown) return shown;
  }
  if (auto shown = caller.Expect("Granted 60 minute(s) access"); !shown) return shown;
  return caller.Expect("Quit (ESC)");
}

// From the MAIN menu's prompt, already shown, to the farewell.
testing::AssertionResult LogOff(Caller& caller, const std::string& enter) {
  caller.process.Send("q" + enter);
  if (auto shown = caller.out.Answer("Log off (y/N)?", "y" + enter); !shown) return shown;
  return caller.out.Expect("Thanks for calling!");
}

// The screen's rows from the last one holding `from` to the last one holding
// `to`, without the console's drawn input cursor and trailing blanks.
std::vector<std::string> Rows(const PtyProcess& process, const std::string& from,
                              const std::string& to) {
  int first = 0, last = 0;
  for (int row = 1; row <= 24; ++row) {
    const std::string text = process.ScreenRow(row);
    if (text.find(from) != std::string::npos) first = row;
    if (text.find(to) != std::string::npos) last = row;
  }
  std::vector<std::string> rows;
  for (int row = first; first > 0 && row <= last; ++row) {
    std::string text = process.ScreenRow(row);
    for (const std::string cursor : {"\u2588", "\u25a0", "\u25ac"}) {
      if (const auto at = text.find(cursor); at != std::string::npos) text.erase(at);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(" \r\n") + 1);
  return text;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", std::localtime(&now));
  return text;
}

// The real telnet client: ring, connect, LOGIN.BLT, registration, the MAIN
// menu as both sides see it, log-off, the modem released, the call counted.
TEST(TelnetE2eTest, TelnetClientCallsRegistersAndLogsOff) {
  SKIP_WITHOUT_CLIENTS();
  TelnetBoardDir board;
  board.dir.Write("call.log", "41\r\n");
  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Waiting for call # 42"));
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));

  Caller caller(TelnetClient(board.port), board.dir.path());
  ASSERT_TRUE(caller.process.started()) << caller.process.start_error();
  ASSERT_TRUE(console.Expect("RING:  Waiting for CARRIER"));
  ASSERT_TRUE(console.Expect("CONNECT 38400"));
  ASSERT_TRUE(caller.out.Expect(kLoginPlain));
  ASSERT_TRUE(caller.out.Expect(kLoginAnsi));  // the colour sequences untouched
  ASSERT_TRUE(Register(caller.out, kGrace, "\r"));
  EXPECT_EQ(caller.process.Transcript().find(kGrace.password), std::string::npos);
  ASSERT_TRUE(console.Expect("Quit (ESC)"));

  // The announcement and the menu, row by row the same on both screens.
  const auto seen_by_caller = Rows(caller.process, "Logging NEW user", "Quit (ESC)");
  const std::vector<std::string> expected = {
      "Logging NEW user",
      "Caller # 42",
      "Granted 60 minute(s) access",
      "",
      "MAIN",
      "",
      "Messages (CR), Files, Bulletins, Polls, Doors, Chat, Settings, Info, Quit (ESC)",
  };
  EXPECT_EQ(seen_by_caller, expected) << caller.process.ScreenText();
  EXPECT_EQ(Rows(veko, "Logging NEW user", "Quit (ESC)"), seen_by_caller) << veko.ScreenText();

  ASSERT_TRUE(LogOff(caller, "\r"));
  EXPECT_NE(caller.process.WaitExit(kWait), -1) << "the board did not close the connection";
  ASSERT_TRUE(console.Expect("Thanks for calling!"));
  ASSERT_TRUE(console.Expect("Deinitializing modem..."));
  ASSERT_TRUE(console.Expect("Going off hook"));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();

  EXPECT_EQ(Trimmed(board.dir.Read("call.log")), "42");
  const auto lines = NodeLogLines(board.dir.Read("node.log"));
  const int ring = FindLine(lines, "RING:  Waiting for CARRIER");
  ASSERT_GE(ring, 0) << Joined(lines);
  EXPECT_TRUE(std::regex_match(lines[ring],
                               std::regex("RING:  Waiting for CARRIER on [A-Z][a-z]+ [0-9]{1,2}, "
                                          "[0-9]{4} at [0-9]{1,2}:[0-9]{2} [ap]\\.m\\.")))
      << lines[ring];
  const int connect = FindLine(lines, "CONNECT 38400", ring);
  EXPECT_GT(connect, ring) << Joined(lines);
  EXPECT_GT(FindLine(lines, "Displayed LOGIN.BLT", connect), connect) << Joined(lines);
  EXPECT_GE(FindLine(lines, "Caller # 42"), 0) << Joined(lines);
  EXPECT_GE(FindLine(lines, "Logged off"), 0) << Joined(lines);
}

// A returning caller (a record from before passwords were hashed, already on
// for 7 minutes today) hangs up after more than a minute on line.
TEST(TelnetE2eTest, CallerWhoDropsTheLineIsLoggedAndHisMinutesAccounted) {
  SKIP_WITHOUT_CLIENTS();
  TelnetBoardDir board;
  core::UserRecord alan;
  alan.user_id = "ATEW1234";
  alan.first_name = "Alan";
  alan.last_name = "Turing";
  alan.password = "enigma";
  alan.calling_from = "Wilmslow";
  alan.access_level = 60;
  alan.security_level = 10;
  alan.registered_date = alan.last_on_date = Today();
  alan.registered_time = alan.last_on_time = "00:00:01";
  alan.times_on = 3;
  alan.minutes_today = 7;
  unsigned char record[users::kUserRecordSize];
  users::EncodeUserRecord(alan, record);
  board.dir.Write("user.log", std::string(reinterpret_cast<char*>(record), sizeof record));

  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Waiting for call # 1"));
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  Caller caller(RawClient(board.port), board.dir.path());
  ASSERT_TRUE(caller.process.started()) << caller.process.start_error();
  ASSERT_TRUE(caller.out.Answer("First name:  ", "alan\r"));
  ASSERT_TRUE(caller.out.Answer(" Last name:  ", "turing\r"));
  ASSERT_TRUE(caller.out.Answer("  Password:  ", "ENIGMA\r"));
  ASSERT_TRUE(caller.out.Expect("Granted 53 minute(s) access"));
  ASSERT_TRUE(caller.out.Expect("Quit (ESC)"));
  ASSERT_TRUE(console.Expect("Quit (ESC)"));

  caller.process.Settle(61);       // a whole minute on line
  caller.process.Signal(SIGTERM);  // socat closes the connection
  caller.process.WaitExit(kWait);
  ASSERT_TRUE(console.Expect("DROPPED CARRIER"));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
  EXPECT_EQ(console.Rest().find("Thanks for calling!"), std::string::npos);  // no farewell

  EXPECT_EQ(Trimmed(board.dir.Read("call.log")), "1");  // counted from none
  const auto lines = NodeLogLines(board.dir.Read("node.log"));
  const int dropped = FindLine(lines, "DROPPED CARRIER");
  ASSERT_GE(dropped, 0) << Joined(lines);
  EXPECT_GT(FindLine(lines, "Time used:  1 minute(s)", dropped), dropped) << Joined(lines);

  const std::string user_log = board.dir.Read("user.log");
  ASSERT_EQ(user_log.size(), 200u);
  const core::UserRecord after =
      users::DecodeUserRecord(reinterpret_cast<const unsigned char*>(user_log.data()));
  EXPECT_EQ(after.minutes_today, 8);
  EXPECT_EQ(after.times_on, 4);
  EXPECT_EQ(after.password.substr(0, 1), "~");  // rewritten hashed at the log-in
}

// A second caller while a call is under way is told so and closed; the
// first call goes on and ends normally.
TEST(TelnetE2eTest, SecondCallerDuringACallIsTurnedAway) {
  SKIP_WITHOUT_CLIENTS();
  TelnetBoardDir board;
  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  Caller first(TelnetClient(board.port), board.dir.path());
  ASSERT_TRUE(first.out.Answer("First name:  ", "Grace\r"));
  ASSERT_TRUE(first.out.Expect(" Last name:  "));

  Caller second(RawClient(board.port), board.dir.path());
  ASSERT_TRUE(second.process.started()) << second.process.start_error();
  ASSERT_TRUE(second.out.Expect("The line is busy"));
  EXPECT_NE(second.process.WaitExit(kWait), -1) << "the busy caller was not closed";
  EXPECT_EQ(second.process.Transcript().find("First name"), std::string::npos);

  // The first caller's entry goes on where it was.
  first.process.Send("Hopper\r");
  ASSERT_TRUE(first.out.Answer("  Password:  ", std::string(kGrace.password) + "\r"));
  ASSERT_TRUE(first.out.Answer("Are you a NEW user (y/N)?", "y\r"));
  ASSERT_TRUE(first.out.Answer("Calling from (City & State):  ", std::string(kGrace.from) + "\r"));
  ASSERT_TRUE(first.out.Answer("Press any key to continue", "\r"));
  ASSERT_TRUE(first.out.Expect("Granted 60 minute(s) access"));
  ASSERT_TRUE(first.out.Expect("Quit (ESC)"));
  ASSERT_TRUE(LogOff(first, "\r"));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();

  EXPECT_EQ(e2e::CountOf(veko.Transcript(), "RING:  Waiting for CARRIER"), 1);
  EXPECT_EQ(Trimmed(board.dir.Read("call.log")), "1");
  const auto lines = NodeLogLines(board.dir.Read("node.log"));
  EXPECT_EQ(FindLine(lines, "RING", FindLine(lines, "RING") + 1), -1) << Joined(lines);
  // The busy caller is in the SysOp's log, with where he came from.
  EXPECT_NE(FindLine(lines, "Busy: telnet caller from 127.0.0.1:"), -1) << Joined(lines);
  const std::string user_log = board.dir.Read("user.log");
  ASSERT_EQ(user_log.size(), 200u);
  EXPECT_EQ(user_log.substr(38, 7), "Hopper\r");
}

// The SysOp's keys at the console during a telnet call: F2 on the status
// line only, then a forced chat in both directions.
TEST(TelnetE2eTest, SysopKeysAndForcedChatDuringATelnetCall) {
  SKIP_WITHOUT_CLIENTS();
  TelnetBoardDir board;
  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  Caller caller(TelnetClient(board.port), board.dir.path());
  ASSERT_TRUE(Register(caller.out, kGrace, "\r"));
  ASSERT_TRUE(console.Expect("Quit (ESC)"));

  veko.Send(kF2);
  EXPECT_TRUE(veko.WaitForRow(25, "Grace Hopper - Arlington", kWait)) << veko.ScreenRow(25);
  veko.Send(kF6);
  EXPECT_TRUE(veko.WaitForRow(25, "Press F6 again to CHAT or F10 to CANCEL", kWait))
      << veko.ScreenRow(25);
  veko.Send(kF6);
  ASSERT_TRUE(console.Expect("CHAT MODE is ACTIVE"));
  ASSERT_TRUE(console.Expect("SysOp:  Press ESC to end CHAT"));
  ASSERT_TRUE(caller.out.Expect("CHAT MODE is ACTIVE"));

  caller.process.Send("hello sysop\r");
  // Typed text is echoed key by key, so it is looked for on the screens.
  ASSERT_TRUE(veko.WaitFor("hello sysop", kWait)) << veko.ScreenText();
  veko.Send("hi caller\r");
  ASSERT_TRUE(caller.process.WaitFor("hi caller", kWait)) << caller.process.ScreenText();
  veko.Send("\x1b");
  ASSERT_TRUE(console.Expect("Press any key to continue"));
  ASSERT_TRUE(caller.out.Answer("Press any key to continue", "\r"));
  // The pause erases itself; the MAIN menu's input that F6 interrupted goes on.
  ASSERT_TRUE(caller.process.WaitUntil(
      [&] { return !caller.process.screen().Shows("Press any key"); }, kWait));
  ASSERT_TRUE(LogOff(caller, "\r"));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();

  // Nothing of the status line nor of the console's own notes reached the caller.
  const std::string& seen = caller.process.Transcript();
  for (const char* console_only : {"Hopper - Arlington", "Press F6 again",
                                   "SysOp:  Press ESC to end CHAT", "Going off hook"}) {
    EXPECT_EQ(seen.find(console_only), std::string::npos) << console_only;
  }
  const auto lines = NodeLogLines(board.dir.Read("node.log"));
  const int started = FindLine(lines, "CHAT STARTED");
  ASSERT_GE(started, 0) << Joined(lines);
  const int from_caller = FindLine(lines, "hello sysop", started);
  const int from_sysop = FindLine(lines, "hi caller", started);
  const int completed = FindLine(lines, "CHAT COMPLETED", started);
  EXPECT_GT(from_caller, started) << Joined(lines);
  EXPECT_GT(from_sysop, started) << Joined(lines);
  EXPECT_GT(completed, from_caller) << Joined(lines);
  EXPECT_GT(completed, from_sysop) << Joined(lines);
}

// A raw TCP client that speaks no telnet ends its lines with CR LF, CR NUL or
// a lone CR: each is one Enter, so the next prompt comes once and no empty
// entry follows (which would ask "Log off").
TEST(TelnetE2eTest, RawClientLineEndsGiveOneEnterEach) {
  SKIP_WITHOUT_CLIENTS();
  const std::pair<const char*, std::string> cases[] = {
      {"CR LF", "\r\n"}, {"CR NUL", std::string("\r\0", 2)}, {"CR", "\r"}};
  for (const auto& [name, enter] : cases) {
    SCOPED_TRACE(name);
    TelnetBoardDir board;
    PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
    ASSERT_TRUE(veko.started()) << veko.start_error();
    OutputCursor console(veko);
    ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
    Caller caller(RawClient(board.port), board.dir.path());
    ASSERT_TRUE(caller.out.Answer("First name:  ", "Ada" + enter));
    ASSERT_TRUE(caller.out.Answer(" Last name:  ", "Lovelace" + enter));
    ASSERT_TRUE(caller.out.Expect("  Password:  "));
    caller.process.Settle(1);
    const std::string& seen = caller.process.Transcript();
    EXPECT_EQ(e2e::CountOf(seen, "First name:  "), 1);
    EXPECT_EQ(e2e::CountOf(seen, " Last name:  "), 1);
    EXPECT_EQ(e2e::CountOf(seen, "  Password:  "), 1);
    EXPECT_EQ(seen.find("Log off"), std::string::npos);

    caller.process.Signal(SIGTERM);
    ASSERT_TRUE(console.Expect("DROPPED CARRIER"));
    EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
  }
}

}  // namespace
