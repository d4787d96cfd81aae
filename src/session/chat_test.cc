// The caller's page, the forced chat and the chat in both directions.
#include "session/chat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "session/events.h"
#include "session/main_line.h"
#include "testing/test_board.h"

namespace session {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using testing_support::TestBoard;

void CallerOnLine(TestBoard& t) {
  t.LogOnForTest(false);
  t.ChangeSettings([](core::Settings& s) { s.com_port = 1; });
  t.board().call.port_open = true;
  t.port().carrier = true;
  t.board().events.keys_enabled = true;
}

std::vector<std::string> Between(const std::vector<std::string>& log, const std::string& from,
                                 const std::string& to) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : log) {
    if (line.rfind(to, 0) == 0) break;
    if (inside) lines.push_back(line);
    if (line.rfind(from, 0) == 0) inside = true;
  }
  return lines;
}

TEST(Chat, ForcedWithF6TwiceBothWays) {
  TestBoard t;
  CallerOnLine(t);
  t.dialogue()
      .PressFunctionKey(6)
      .PressFunctionKey(6)
      .Expect("CHAT MODE is ACTIVE")
      .Call("hello sysop\r")
      .ExpectCaller("hello sysop")
      .Type("hi there\r")
      .ExpectCaller("hi there")
      .Type("\x1b")
      .Expect("Press any key to continue")
      .Call(" ")
      .Wait(1)
      .Call("m\r");
  EXPECT_EQ(t.RunStep([&] { io::PromptInput(t.board(), 2); }), -1);
  EXPECT_EQ(t.board().input.last.answer, "m");  // the interrupted prompt goes on
  std::vector<std::string> log = t.NodeLog();
  EXPECT_THAT(log, Contains("(Local SysOp FORCED CHAT)"));
  EXPECT_THAT(Between(log, "CHAT STARTED on ", "CHAT COMPLETED on "),
              ::testing::ElementsAre("hello sysop", "hi there", ""));
  EXPECT_THAT(log, Contains(::testing::StartsWith("CHAT COMPLETED on December 23, 2026 at")));
  EXPECT_TRUE(t.board().events.timer_armed);
  EXPECT_FALSE(t.board().events.chat_active);
}

TEST(Chat, CallerEscapeDoesNotEndTheChat) {
  TestBoard t;
  CallerOnLine(t);
  t.dialogue()
      .Expect("SysOp:  Press ESC to end CHAT")
      .Call("\x1b")
      .Call("still here\r")
      .Wait(1)
      .Type("\x1b");
  t.RunStep([&] { Chat(t.board(), true); });
  EXPECT_THAT(Between(t.NodeLog(), "CHAT STARTED", "CHAT COMPLETED"), Contains("still here"));
}

TEST(Chat, PageLengthsGrowAndWrap) {
  TestBoard t;
  CallerOnLine(t);
  std::vector<int> beeps;
  for (int page = 0; page < 6; ++page) {
    const int before = t.console().bells;
    t.RunStep([&] { Chat(t.board(), false); });
    beeps.push_back(t.console().bells - before);
  }
  EXPECT_THAT(beeps, ::testing::ElementsAre(10, 20, 30, 40, 50, 10));
  EXPECT_THAT(t.console().transcript(), HasSubstr("No answer!  Please try again later."));
  EXPECT_THAT(t.NodeLog(), Contains("Paged SysOp"));
}

TEST(Chat, CallerEscapeStopsThePageUnanswered) {
  TestBoard t;
  CallerOnLine(t);
  t.dialogue().Expect("Paging SysOp...").Wait(2).Call("\x1b");
  t.RunStep([&] { Chat(t.board(), false); });
  EXPECT_THAT(t.console().transcript(), HasSubstr("No answer!  Please try again later."));
  EXPECT_THAT(t.NodeLog(), ::testing::Not(Contains("Local SysOp answered page")));
}

TEST(Chat, SysopAnswersThePage) {
  TestBoard t;
  CallerOnLine(t);
  t.dialogue()
      .Expect("Paging SysOp...")
      .Wait(2)
      .Type("\x1b")
      .Expect("Press ESC to end CHAT")
      .Type("\x1b");
  t.dialogue().Expect("Press any key").Type("x");
  t.RunStep([&] { Chat(t.board(), false); });
  EXPECT_THAT(t.port().sent(), HasSubstr("Hello.  This is the SysOp.  How can I help you?"));
  EXPECT_THAT(t.NodeLog(), Contains("Local SysOp answered page"));
}

// After a chat the SysOp forced while the caller sat at the MAIN menu, the
// caller gets the menu's prompt again at once, with what he had typed so far,
// and his answer is the line as he goes on typing it.
TEST(Chat, TheInterruptedPromptComesBackAfterAForcedChat) {
  TestBoard t;
  CallerOnLine(t);
  const std::string prompt =
      "Messages (CR), Files, Bulletins, Polls, Doors, Chat, Settings, Info, Quit (ESC)";
  t.dialogue()
      .ExpectCaller(prompt + "\r\n: ")
      .Call("x")
      .Wait(1)
      .PressFunctionKey(6)
      .PressFunctionKey(6)
      .Expect("SysOp:  Press ESC to end CHAT")
      .Type("\x1b")
      .ExpectCaller("Press any key to continue")
      .Call(" ")
      .ExpectCaller(prompt + "\r\n: x")
      .Expect(prompt + "\n: x")
      .Call("\r");
  EXPECT_EQ(t.RunStep([&] { MainMenu(t.board()); }), -1);
  EXPECT_EQ(t.board().input.last.answer, "x");
}

// A masked prompt comes back masked.
TEST(Chat, AMaskedPromptComesBackMasked) {
  TestBoard t;
  CallerOnLine(t);
  t.board().input.echo_mask = true;
  t.dialogue()
      .ExpectCaller("Password:  ")
      .Call("se")
      .Wait(1)
      .PressFunctionKey(6)
      .PressFunctionKey(6)
      .Expect("SysOp:  Press ESC to end CHAT")
      .Type("\x1b")
      .ExpectCaller("Press any key to continue")
      .Call(" ")
      .ExpectCaller("Password:  **")
      .Call("cret\r");
  t.RunStep([&] {
    io::Out(t.board(), "Password:  ~;");
    io::PromptInput(t.board(), 25);
  });
  EXPECT_EQ(t.board().input.last.typed, "secret");
  EXPECT_THAT(t.port().sent(), ::testing::Not(HasSubstr("Password:  se")));
}

// A forced chat at the More prompt of a display: the prompt comes back too.
TEST(Chat, TheMorePromptComesBackAfterAForcedChat) {
  TestBoard t;
  CallerOnLine(t);
  t.dialogue()
      .ExpectCaller("More (CR), Nonstop (SPACE), Abort (ESC) ")
      .PressFunctionKey(6)
      .PressFunctionKey(6)
      .Expect("SysOp:  Press ESC to end CHAT")
      .Type("\x1b")
      .ExpectCaller("Press any key to continue")
      .Call(" ")
      .ExpectCaller("More (CR), Nonstop (SPACE), Abort (ESC) ")
      .Call("n");
  int counter = t.board().call.user.screen_length - 1;
  t.RunStep([&] { io::MorePrompt(t.board(), counter, false); });
  EXPECT_TRUE(t.board().input.last.nonstop);
}

// The console's keys during the page are the page's: the SysOp's ESC in the
// second after the last bell still answers it.
TEST(Chat, AnEscapeAfterTheLastBellStillAnswers) {
  TestBoard t;
  CallerOnLine(t);
  t.dialogue()
      .Expect("Paging SysOp...")
      .Expect("..........")  // the tenth bell of the first page
      .Wait(0.5)
      .Type("\x1b")
      .Expect("Press ESC to end CHAT")
      .Type("\x1b")
      .Expect("Press any key")
      .Type("x");
  t.RunStep([&] { Chat(t.board(), false); });
  EXPECT_THAT(t.port().sent(), HasSubstr("Hello.  This is the SysOp."));
  EXPECT_THAT(t.port().sent(), ::testing::Not(HasSubstr("No answer!")));
}

// An ESC the SysOp presses just too late, once the page has ended unanswered,
// is not the caller's answer at the MAIN menu that follows (it would ask him
// "Log off"); a moment later the console's ESC counts again.
TEST(Chat, TheSysopsLateEscapeIsNotTheCallersAnswer) {
  TestBoard t;
  CallerOnLine(t);
  t.dialogue()
      .ExpectCaller("Quit (ESC)")
      .Call("c\r")
      .Expect("No answer!  Please try again later.")
      .Type("\x1b")
      .Expect("Quit (ESC)")
      .Wait(5)
      .Call("x\r")
      .Expect("Quit (ESC)")
      .Type("\x1b")
      .Expect("Log off (y/N)?")
      .Type("n\r");
  EXPECT_EQ(t.RunStep([&] {
    MainMenu(t.board());
    MainMenu(t.board());
    EXPECT_EQ(t.board().input.last.answer, "x");
    EXPECT_THAT(t.console().transcript(), ::testing::Not(HasSubstr("Log off")));
    MainMenu(t.board());
  }),
            -1);
}

}  // namespace
}  // namespace session
