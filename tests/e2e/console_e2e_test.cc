// What the SysOp at the console of the real veko binary sees and does while
// callers come in with the system's telnet client: the ways in under the
// READY screen, the prompt the caller gets back after a chat the SysOp
// forced, and why a line that cannot be opened stops the start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/pty_process.h"

namespace {

using e2e::BoardDir;
using e2e::kWait;
using e2e::OutputCursor;
using testing_support::PtyProcess;

constexpr char kF6[] = "\x1b[17~";
constexpr char kMainPrompt[] =
    "Messages (CR), Files, Bulletins, Polls, Doors, Chat, Settings, Info, Quit (ESC)";

#define SKIP_WITHOUT_TELNET() \
  if (!std::filesystem::exists("/usr/bin/telnet")) GTEST_SKIP() << "telnet is not installed"

struct Caller {
  explicit Caller(int port, const std::string& directory)
      : process("/usr/bin/telnet", {"127.0.0.1", std::to_string(port)}, directory), out(process) {}
  PtyProcess process;
  OutputCursor out;
};

// A new caller's registration up to the MAIN menu's prompt.
testing::AssertionResult Register(OutputCursor& caller) {
  const std::pair<const char*, const char*> steps[] = {
      {"First name:  ", "Ada\r"},
      {" Last name:  ", "Lovelace\r"},
      {"  Password:  ", "Engine42\r"},
      {"Are you a NEW user (y/N)?", "y\r"},
      {"Calling from (City & State):  ", "London\r"},
      {"Press any key to continue", "\r"},  // the copyright screen
  };
  for (const auto& [prompt, keys] : steps) {
    if (auto shown = caller.Answer(prompt, keys); !shown) return shown;
  }
  return caller.Expect(std::string(kMainPrompt) + "\r\n: ");
}

// The READY screen names the telnet way in; the SysOp forces a chat while the
// caller sits at the MAIN menu, and once the chat's pause is answered the
// caller's screen shows the menu's prompt again without another key.
TEST(ConsoleE2eTest, TheCallerGetsHisPromptBackAfterAForcedChat) {
  SKIP_WITHOUT_TELNET();
  const int port = e2e::UnusedTcpPort();
  BoardDir dir("COM_PORT=1\r\nCOM1_DEVICE=telnet:127.0.0.1:" + std::to_string(port) +
               "\r\nMODEM_TIMER=1\r\nCARRIER_DETECT_TIMER=10\r\n");
  PtyProcess veko(VEKO_BINARY, {"/RU"}, dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Callers: telnet 127.0.0.1 " + std::to_string(port)));
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  EXPECT_TRUE(veko.screen().Shows("Callers: telnet 127.0.0.1 " + std::to_string(port)))
      << veko.ScreenText();

  Caller caller(port, dir.path());
  ASSERT_TRUE(Register(caller.out));
  ASSERT_TRUE(console.Expect(kMainPrompt));
  veko.Send(kF6);
  ASSERT_TRUE(veko.WaitForRow(25, "Press F6 again to CHAT", kWait)) << veko.ScreenRow(25);
  veko.Send(kF6);
  ASSERT_TRUE(console.Expect("SysOp:  Press ESC to end CHAT"));
  ASSERT_TRUE(caller.out.Expect("CHAT MODE is ACTIVE"));
  caller.process.Send("are you there?\r");
  ASSERT_TRUE(veko.WaitFor("are you there?", kWait)) << veko.ScreenText();
  veko.Send("\x1b");
  ASSERT_TRUE(caller.out.Answer("Press any key to continue", "\r"));
  ASSERT_TRUE(caller.out.Expect(std::string(kMainPrompt) + "\r\n: "));
  ASSERT_TRUE(caller.process.WaitFor(kMainPrompt, kWait)) << caller.process.ScreenText();
  ASSERT_TRUE(console.Expect(kMainPrompt));

  caller.process.Send("q\r");
  ASSERT_TRUE(caller.out.Answer("Log off (y/N)?", "y\r"));
  ASSERT_TRUE(caller.out.Expect("Thanks for calling!"));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
  EXPECT_EQ(caller.process.Transcript().find("Callers:"), std::string::npos);
}

// An SSH host key file that is there but is no key stops the start; the
// console says that it is the host key and which file, beside the report.
TEST(ConsoleE2eTest, AnUnreadableHostKeyIsNamedOnTheConsole) {
  const int port = e2e::UnusedTcpPort();
  BoardDir dir("COM_PORT=1\r\nCOM1_DEVICE=ssh:127.0.0.1:" + std::to_string(port) +
               "\r\nMODEM_TIMER=1\r\n");
  dir.Write("ssh_host_ed25519_key", "not a key\n");
  PtyProcess veko(VEKO_BINARY, {"/RU"}, dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  ASSERT_TRUE(
      console.Expect("COM1: SSH host key ssh_host_ed25519_key cannot be read as a private key"));
  ASSERT_TRUE(console.Expect("ERROR:  Device unavailable"));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
  EXPECT_EQ(dir.Read("ssh_host_ed25519_key"), "not a key\n");
}

}  // namespace
