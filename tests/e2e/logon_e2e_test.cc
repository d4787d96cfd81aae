// The log-in's bound on the real veko binary, with the system's telnet
// client as the caller: one who only keeps the prompts alive is cut off once
// the whole log-in has run out of time (LOGIN_TIMER=, short here).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "testing/pty_process.h"

namespace {

using e2e::BoardDir;
using e2e::FindLine;
using e2e::Joined;
using e2e::kWait;
using e2e::NodeLogLines;
using e2e::OutputCursor;
using testing_support::PtyProcess;

TEST(LogonE2eTest, ACallerWhoOnlyKeepsThePromptsAliveIsCutOff) {
  if (!std::filesystem::exists("/usr/bin/telnet")) GTEST_SKIP() << "telnet is not installed";
  const int port = e2e::UnusedTcpPort();
  BoardDir dir("COM_PORT=1\r\nCOM1_DEVICE=telnet:127.0.0.1:" + std::to_string(port) +
               "\r\nMODEM_TIMER=1\r\nCARRIER_DETECT_TIMER=10\r\nLOGIN_TIMER=30\r\n");
  PtyProcess veko(VEKO_BINARY, {"/RU"}, dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  PtyProcess caller("/usr/bin/telnet", {"127.0.0.1", std::to_string(port)}, dir.path());
  OutputCursor screen(caller);
  ASSERT_TRUE(screen.Expect("First name:  "));
  // A CR every few seconds, at the first name and at the "Log off" question,
  // for three times the bound at the most.
  bool cut_off = false;
  for (int sent = 0; sent < 30 && !cut_off; ++sent) {
    caller.Send("\r");
    cut_off = caller.WaitFor("TIME LIMIT EXPIRED", 3);
  }
  ASSERT_TRUE(cut_off) << caller.ScreenText();
  EXPECT_NE(caller.Transcript().find("ONE MINUTE LEFT"), std::string::npos) << caller.ScreenText();
  EXPECT_NE(caller.WaitExit(kWait), -1) << "the board did not close the connection";
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
  const auto lines = NodeLogLines(dir.Read("node.log"));
  EXPECT_GE(FindLine(lines, "TIME LIMIT EXPIRED"), 0) << Joined(lines);
  EXPECT_LT(FindLine(lines, "LOGGED IN as"), 0) << Joined(lines);  // no name was ever given
}

}  // namespace
