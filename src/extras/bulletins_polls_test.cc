// The BULLETINS and POLLS commands in-process: the menus, unknown names, the
// questionnaire input and the response block written for each visit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "extras/extras_menus.h"
#include "logs/node_log.h"
#include "testing/test_board.h"

namespace extras {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

constexpr const char* kBulletinPrompt = "Enter bulletin name or number, List (CR), Quit (ESC)\n: ";
constexpr const char* kPollPrompt = "Enter poll name or number, List (CR), Quit (ESC)\n: ";

std::string Response(int lines) {
  return "Enter your response (" + std::to_string(lines) + (lines == 1 ? " line" : " lines") +
         " provided), Skip lines (CR), Quit (ESC)\n: ";
}

// The header of a response block for the test caller at 10:00:00.
std::string Header(bool quit) {
  return std::string("\r\n-------------------\r\n12-24-2026 10:00:00\r\n-------------------\r\n") +
         "Test Caller\r\nTestville, TS\r\n" + (quit ? "(Quit POLL before completing)\r\n" : "") +
         "\r\n";
}

class Extras : public ::testing::Test {
 protected:
  void SetUp() override {
    t.LogOnForTest();
    t.clock().Set("12-24-2026", "10:00:00");
  }
  void Run(void (*command)(core::Board&)) {
    EXPECT_EQ(t.RunStep([&] { command(t.board()); }), -1);
    EXPECT_TRUE(t.dialogue().done());
    logs::FlushNodeLog(t.board(), false);
  }
  std::string Shown() { return t.console().transcript(); }
  TestBoard t;
};

TEST_F(Extras, MissingMenusEndTheCommands) {
  Run(BulletinsMenu);
  Run(PollsMenu);
  EXPECT_EQ(Shown(), "\nBULLETINS have not been posted today\n\nPOLLS are not available today\n");
  EXPECT_THAT(t.NodeLog(), testing::ElementsAre("BULLETINS have not been posted today",
                                                "POLLS are not available today"));
}

TEST_F(Extras, BulletinsByNumberByNameAndTheMenuAgain) {
  t.WriteFile("MENU.BLT", "1  News\r\n");
  t.WriteFile("1.blt", "First bulletin\r\n");
  t.WriteFile("NEWSXTXT.BLT", "Safe name\r\n");
  t.dialogue()
      .Expect(kBulletinPrompt)
      .Type("1\r")
      .Expect(kBulletinPrompt)
      .Type("news.txt\r")
      .Expect(kBulletinPrompt)
      .Type("\r")
      .Expect(kBulletinPrompt)
      .Type("nope\r")
      .Expect(kBulletinPrompt)
      .Type("l\r")
      .Expect(kBulletinPrompt)
      .Type("\x1b");
  Run(BulletinsMenu);
  const std::string shown = Shown();
  EXPECT_THAT(shown, HasSubstr("1  News\n\nBULLETINS\n\n"));
  EXPECT_THAT(shown, HasSubstr(": 1 \nFirst bulletin\n\nBULLETINS"));
  EXPECT_THAT(shown, HasSubstr(": news.txt \nSafe name\n\nBULLETINS"));
  EXPECT_THAT(shown, HasSubstr(": nope \n\nBULLETIN [ nope ] is not available\n\nBULLETINS"));
  int menus = 0;
  for (std::size_t at = shown.find("1  News"); at != std::string::npos;
       at = shown.find("1  News", at + 1))
    ++menus;
  EXPECT_EQ(menus, 3);
  EXPECT_THAT(t.NodeLog(), Contains("Displayed NEWSXTXT.BLT"));
  EXPECT_THAT(t.NodeLog(), Contains("BULLETIN [ nope ] is not available"));
}

TEST_F(Extras, APollWithThreeQuestionsAllAnswered) {
  t.WriteFile("menu.pol", "1  Colours\r\n~?02\r\n");
  t.WriteFile("SURVEY.POL",
              "Two colours?\r\n~?02\r\nHappy?\r\n~?\r\nThree words?\r\n~?03\r\nThanks\r\n");
  t.WriteFile("survey.rsp", "old block\r\n");
  t.dialogue()
      .Expect(kPollPrompt)
      .Type("survey\r")
      .Expect(Response(2))
      .Type("red\r")
      .Expect(": ")
      .Type("Blue sky\r")
      .Expect(Response(1))
      .Type("Q\r")
      .Expect(Response(3))
      .Type("a\r")
      .Expect(": ")
      .Type("b\r")
      .Expect(": ")
      .Do([&] { t.clock().Set("12-24-2026", "10:00:00"); })
      .Type("c\r")
      .Expect("Thanks\n")
      .Expect(kPollPrompt)
      .Type("\x1b");
  Run(PollsMenu);
  EXPECT_EQ(t.ReadFile("survey.rsp"), "old block\r\n" + Header(false) +
                                          "red\r\nBlue sky\r\n\r\nQ\r\n\r\na\r\nb\r\nc\r\n\r\n");
  EXPECT_THAT(Shown(), HasSubstr("Thanks\n\nSaving responses......."));
  EXPECT_THAT(Shown(), Not(HasSubstr("Colours\n\nEnter your response")));
  EXPECT_THAT(t.NodeLog(), Contains("Answered SURVEY.POL"));
}

TEST_F(Extras, QuitAtTheFirstLineAndASkippedQuestion) {
  t.WriteFile("menu.pol", "polls\r\n");
  t.WriteFile("quiz.pol", "One?\r\n~?02\r\nTwo?\r\n~?02\r\nNot shown\r\n");
  t.dialogue()
      // An empty first answer of the visit asks to quit; "no" asks again.
      .Expect(kPollPrompt)
      .Type("quiz\r")
      .Expect(Response(2))
      .Type("\r")
      .Expect("Quit POLL before completing (y/N)?  ")
      .Type("n\r")
      .Expect(Response(2))
      .Type("one\r")
      // An empty line later skips the rest of the question.
      .Expect(": ")
      .Type("\r")
      .Expect(Response(2))
      .Type("q\r")
      .Expect("Quit POLL before completing (y/N)?  ")
      .Do([&] { t.clock().Set("12-24-2026", "10:00:00"); })
      .Type("y\r")
      .Expect(kPollPrompt)
      .Type("q\r");
  Run(PollsMenu);
  EXPECT_EQ(t.ReadFile("quiz.rsp"), Header(true) + "one\r\n\r\n\r\n");
  EXPECT_THAT(Shown(), Not(HasSubstr("Not shown")));
  EXPECT_THAT(t.NodeLog(), Contains("Quit QUIZ.POL before completing"));
}

TEST_F(Extras, QuitAtTheVeryFirstLineStillWritesTheBlock) {
  t.WriteFile("menu.pol", "polls\r\n");
  t.WriteFile("first.pol", "~?\r\n");
  t.dialogue()
      .Expect(kPollPrompt)
      .Type("FIRST\r")
      .Expect(Response(1))
      .Type("\r")
      .Expect("(y/N)?  ")
      .Do([&] { t.clock().Set("12-24-2026", "10:00:00"); })
      .Type("y\r")
      .Expect(kPollPrompt)
      .Type("\x1b");
  Run(PollsMenu);
  EXPECT_EQ(t.ReadFile("first.rsp"), Header(true) + "\r\n");
}

TEST_F(Extras, AnUnknownPollWritesNothingAndTheMenuAsksNothing) {
  t.WriteFile("menu.pol", "pick one\r\n~?03\r\n");
  t.dialogue()
      .Expect(kPollPrompt)
      .Type("gone\r")
      .Expect(kPollPrompt)
      .Type("menu\r")  // MENU.POL as a questionnaire asks nothing either
      .Expect(kPollPrompt)
      .Type("\x1b");
  Run(PollsMenu);
  EXPECT_THAT(Shown(), HasSubstr(": gone \n\nPOLL [ gone ] is not available\n"));
  EXPECT_FALSE(t.Exists("gone.rsp"));
  // The poll menu shown as a poll: its block has no answers.
  EXPECT_THAT(Shown(), Not(HasSubstr("Enter your response")));
  EXPECT_THAT(Shown(), HasSubstr(": menu \npick one\n\nSaving responses....\n"));
}

TEST_F(Extras, TheThousandthResponseLineEndsTheQuestionnaire) {
  t.WriteFile("menu.pol", "polls\r\n");
  t.WriteFile("big.pol", "~?999\r\n~?05\r\nNot reached\r\n");
  t.dialogue().Expect(kPollPrompt).Type("big\r");
  for (int n = 1; n <= 999; ++n) t.dialogue().Expect(": ").Type("x" + std::to_string(n) + "\r");
  t.dialogue()
      .Expect("ERROR:  Too many response lines allocated in [ BIG.POL ]")
      .Expect(kPollPrompt)
      .Type("\x1b");
  Run(PollsMenu);
  const std::string rsp = t.ReadFile("big.rsp");
  EXPECT_THAT(rsp, HasSubstr("(Quit POLL before completing)\r\n\r\nx1\r\nx2\r\n"));
  EXPECT_THAT(rsp, testing::EndsWith("x998\r\nx999\r\n\r\n"));
  EXPECT_THAT(Shown(), Not(HasSubstr("Not reached")));
  EXPECT_THAT(t.NodeLog(), Contains("ERROR:  Too many response lines allocated in [ BIG.POL ]"));
  EXPECT_THAT(t.NodeLog(), Contains("Quit BIG.POL before completing"));
}

}  // namespace
}  // namespace extras
