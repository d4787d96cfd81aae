// The caller's character set with the real telnet client: the terminal type
// it reports chooses UTF-8 or CP437 for the call (CALLER_CHARSET=AUTO), and
// the board's files stay CP437 whatever the caller's terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/pty_process.h"

namespace {

using e2e::BoardDir;
using e2e::kWait;
using e2e::OutputCursor;
using testing_support::PtyOptions;
using testing_support::PtyProcess;

// LOGIN.BLT with a CP437 box around an accented word.
const std::string kBoxCp437 = "\xc9\xcd\xcd\xbb\r\n\xba\x82t\xe9\xba\r\n\xc8\xcd\xcd\xbc\r\n";
const std::string kBoxUtf8 = "╔══╗\r\n║étΘ║\r\n╚══╝\r\n";

struct Board {
  Board()
      : port(e2e::UnusedTcpPort()),
        dir("COM_PORT=1\r\nCOM1_DEVICE=telnet:127.0.0.1:" + std::to_string(port) +
            "\r\nMODEM_TIMER=1\r\nCARRIER_DETECT_TIMER=10\r\n") {
    dir.Write("login.blt", kBoxCp437);
  }
  int port;
  BoardDir dir;
};

// The telnet client (8-bit clean) in a terminal of the given type.
std::unique_ptr<PtyProcess> Telnet(const Board& board, const std::string& term) {
  PtyOptions options;
  options.environment = {{"TERM", term}};
  return std::make_unique<PtyProcess>(
      "/usr/bin/telnet", std::vector<std::string>{"-8", "127.0.0.1", std::to_string(board.port)},
      board.dir.path(), options);
}

#define SKIP_WITHOUT_TELNET() \
  if (!std::filesystem::exists("/usr/bin/telnet")) GTEST_SKIP() << "telnet is not installed"

TEST(CharsetE2eTest, TerminalTypeChoosesUtf8OrCp437ForLoginBlt) {
  SKIP_WITHOUT_TELNET();
  struct Case {
    std::string term;
    std::string expected;
  };
  for (const Case& c : {Case{"xterm-256color", kBoxUtf8}, Case{"ansi", kBoxCp437}}) {
    Board board;
    PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
    OutputCursor console(veko);
    ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
    const auto telnet = Telnet(board, c.term);
    PtyProcess& caller = *telnet;
    OutputCursor out(caller);
    ASSERT_TRUE(out.Expect("First name:  ")) << c.term;
    EXPECT_NE(caller.Transcript().find(c.expected), std::string::npos)
        << c.term << ": " << testing::PrintToString(caller.Transcript());
    // The console draws the same characters as the UTF-8 caller sees.
    ASSERT_TRUE(console.Expect("First name:"));
    EXPECT_NE(veko.ScreenText().find("╔══╗"), std::string::npos) << veko.ScreenText();
    caller.Signal(SIGTERM);
    caller.WaitExit(kWait);
    veko.WaitExit(kWait);
  }
}

// A client that reports "ansi" whatever its terminal: the board asks the
// terminal where its cursor goes over one UTF-8 character, and gets the box
// drawing right on a UTF-8 terminal and on a CP437 one alike, with nothing
// of the question left on either screen. (A terminal that does not answer
// gets CP437, above.)
TEST(CharsetE2eTest, AnAnsiTerminalIsAskedWhichSetItDraws) {
  SKIP_WITHOUT_TELNET();
  for (const bool cp437 : {false, true}) {
    SCOPED_TRACE(cp437 ? "CP437 terminal" : "UTF-8 terminal");
    Board board;
    PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
    OutputCursor console(veko);
    ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
    PtyOptions options;
    options.environment = {{"TERM", "ansi"}};
    options.answers_cursor_reports = true;
    options.cp437_screen = cp437;
    PtyProcess caller("/usr/bin/telnet", {"-8", "127.0.0.1", std::to_string(board.port)},
                      board.dir.path(), options);
    OutputCursor out(caller);
    ASSERT_TRUE(out.Expect("First name:  "));
    EXPECT_NE(caller.Transcript().find(cp437 ? kBoxCp437 : kBoxUtf8), std::string::npos)
        << testing::PrintToString(caller.Transcript());
    const std::string screen = caller.ScreenText();
    EXPECT_NE(screen.find("╔══╗"), std::string::npos) << screen;
    EXPECT_NE(screen.find("║étΘ║"), std::string::npos) << screen;
    // The question's character is erased again: "é" only in the box.
    EXPECT_EQ(e2e::CountOf(screen, "é"), 1) << screen;
    EXPECT_EQ(screen.find("├⌐"), std::string::npos) << screen;
    caller.Signal(SIGTERM);
    caller.WaitExit(kWait);
    veko.WaitExit(kWait);
  }
}

TEST(CharsetE2eTest, AnAccentTypedInUtf8IsStoredAsItsCp437Byte) {
  SKIP_WITHOUT_TELNET();
  Board board;
  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  const auto telnet = Telnet(board, "xterm-256color");
  PtyProcess& caller = *telnet;
  OutputCursor out(caller);
  const std::pair<const char*, std::string> steps[] = {
      {"First name:  ", "Jos\xc3\xa9\r"},   // é in UTF-8
      {" Last name:  ", "Mart\xc3\xad\r"},  // í
      {"  Password:  ", "secret9\r"},
      {"Are you a NEW user (y/N)?", "y\r"},
      {"Calling from (City & State):  ", "Sevilla\r"},
      {"Press any key to continue", "\r"},
  };
  for (const auto& [prompt, keys] : steps) ASSERT_TRUE(out.Answer(prompt, keys));
  ASSERT_TRUE(out.Expect("Quit (ESC)"));
  // The board echoed the name back in UTF-8.
  EXPECT_NE(caller.Transcript().find("Jos\xc3\xa9"), std::string::npos);
  caller.Send("q\r");
  ASSERT_TRUE(out.Answer("Log off (y/N)?", "y\r"));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
  const std::string user_log = board.dir.Read("user.log");
  ASSERT_EQ(user_log.size(), 200u);
  EXPECT_NE(user_log.find("Jos\x82"), std::string::npos)
      << testing::PrintToString(user_log.substr(0, 60));
  EXPECT_NE(user_log.find("Mart\xa1"), std::string::npos)
      << testing::PrintToString(user_log.substr(0, 60));
}

}  // namespace
