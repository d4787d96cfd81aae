// The display-file engine: what is shown, what the "~" commands do, paging,
// ANSI lines, character stripping, missing files and the NODE.LOG line.
#include "io/display_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/test_board.h"

namespace io {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

constexpr const char* kMore = "More (CR), Nonstop (SPACE), Abort (ESC)";

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A remote caller on an open line with its carrier.
void PutCallerOnLine(TestBoard& t) {
  t.LogOnForTest(false);
  t.board().call.port_open = true;
  t.port().open = true;
  t.port().carrier = true;
}

void ShowFile(TestBoard& t, const std::string& name, const std::string& skip = "",
              bool prompt = false, int reserved = 0) {
  EXPECT_EQ(t.RunStep([&] { ShowDisplayFile(t.board(), skip, name, prompt, reserved); }), -1);
}

// The SysOp at the console with a screen of 23 lines.
class DisplayFile : public ::testing::Test {
 protected:
  void SetUp() override {
    t.LogOnForTest();
    t.board().call.user.screen_length = 23;
  }
  void Show(const std::string& name, const std::string& skip = "", bool prompt = false,
            int reserved = 0) {
    ShowFile(t, name, skip, prompt, reserved);
  }
  const std::string& Shown() { return t.console().transcript(); }

  TestBoard t;
};

TEST_F(DisplayFile, ShowsTextHidesCommandLinesAndLogs) {
  t.WriteFile("hello.blt",
              "Welcome   \r\n"
              "~ a remark for the SysOp\r\n"
              "  indented\r\n"
              "a line with a ~ inside\r\n"
              "~?03\r\n"
              "~Z\r\n"
              "\r\n"
              "Last line\n");
  Show("hello.blt");
  EXPECT_EQ(Shown(), "Welcome\n  indented\n\nLast line\n");
  EXPECT_THAT(t.NodeLog(), ElementsAre("Displayed HELLO.BLT"));
}

TEST_F(DisplayFile, MissingOrBadNamesAreSilent) {
  for (const char* name : {"hello.blt", "..\\up.blt", "nodir\\x.blt", "bad\x01name.blt"}) {
    Show(name, "", true, 0);
    EXPECT_EQ(Shown(), "") << name;
    EXPECT_TRUE(t.NodeLog().empty()) << name;
    EXPECT_EQ(t.board().errors.context, 0) << name;
  }
}

TEST_F(DisplayFile, SkipDateOfTodaySkipsTheFile) {
  t.WriteFile("news.blt", "News\r\n");
  t.clock().Set("03-07-1994", "10:00:00");
  Show("news.blt", "03-07-1994");
  EXPECT_EQ(Shown(), "");
  EXPECT_TRUE(t.NodeLog().empty());
  Show("news.blt", "03-06-1994");
  EXPECT_EQ(Shown(), "News\n");
}

TEST_F(DisplayFile, PauseCommandDurations) {
  const struct {
    const char* line;
    double seconds;
  } cases[] = {{"~P00", 1}, {"~P100", 1}, {"~P5", 5}, {"~p05", 5}, {"~P99", 99}, {"text ~P05", 1}};
  for (const auto& c : cases) {
    t.WriteFile("wait.blt", std::string(c.line) + "\r\nafter\r\n");
    const double before = t.clock().Monotonic();
    Show("wait.blt");
    EXPECT_NEAR(t.clock().Monotonic() - before, c.seconds, 0.2) << c.line;
  }
  EXPECT_EQ(Count(Shown(), "after\n"), 6);
  EXPECT_THAT(Shown(), Not(HasSubstr("~")));
}

TEST_F(DisplayFile, ForceReadHoldsOffEscape) {
  const struct {
    const char* escape_after;
    const char* shown;
  } cases[] = {
      {"before", "before\n"},                        // outside the stretch: stops at once
      {"forced 1", "before\nforced 1\nforced 2\n"},  // inside: the stretch is read to its end
  };
  for (const auto& c : cases) {
    TestBoard fresh;
    fresh.LogOnForTest();
    fresh.WriteFile("rules.blt",
                    "before\r\n"
                    "~P01\r\n"
                    "~F\r\n"
                    "forced 1\r\n"
                    "~P01\r\n"
                    "forced 2\r\n"
                    "~f\r\n"
                    "after\r\n");
    // The key comes while the display pauses after the line.
    fresh.dialogue().Expect(c.escape_after).Type("\x1b");
    ShowFile(fresh, "rules.blt", "", true, 0);
    // Aborted: no "Press any key" either.
    EXPECT_EQ(fresh.console().transcript(), c.shown) << c.escape_after;
    EXPECT_TRUE(fresh.board().input.last.abort);
    EXPECT_THAT(fresh.NodeLog(), ElementsAre("Displayed RULES.BLT"));
  }
}

TEST_F(DisplayFile, ForceReadOffersNoAbort) {
  t.board().call.user.screen_length = 2;
  t.WriteFile("rules.blt", "~F\r\none\r\ntwo\r\n~F\r\nthree\r\nfour\r\n");
  t.dialogue().Expect("More (CR), Nonstop (SPACE)").Type("x").Expect(kMore).Type("x");
  Show("rules.blt");
  EXPECT_THAT(Shown(), HasSubstr("two\nMore (CR), Nonstop (SPACE) "));
  EXPECT_THAT(Shown(), HasSubstr("four\n" + std::string(kMore)));
}

TEST_F(DisplayFile, NonstopThenStop) {
  t.board().call.user.screen_length = 3;
  std::string text = "~N\r\n";
  for (int i = 1; i <= 7; ++i) text += "line " + std::to_string(i) + "\r\n";
  text += "~S\r\nnext 1\r\nnext 2\r\n";
  t.WriteFile("long.blt", text);
  t.dialogue().Expect(kMore).Type("x");
  Show("long.blt");
  EXPECT_TRUE(t.dialogue().done());
  const std::string& shown = Shown();
  EXPECT_EQ(Count(shown, "More (CR)"), 1);
  // No prompt while nonstop; "~S" asks at once and the count starts again.
  EXPECT_LT(shown.find("line 7\n"), shown.find("More (CR)"));
  EXPECT_GT(shown.find("next 2\n"), shown.find("More (CR)"));
  EXPECT_FALSE(t.board().input.last.nonstop);
}

TEST_F(DisplayFile, ListingsCountTheirHeading) {
  const struct {
    const char* name;
    int lines_before_more;
  } cases[] = {{"files.lst", 4}, {"ab12cd34.wtg", 4}, {"FILES.LST", 4}, {"notes.blt", 5}};
  for (const auto& c : cases) {
    TestBoard fresh;
    fresh.LogOnForTest();
    fresh.board().call.user.screen_length = 5;
    std::string text;
    for (int i = 1; i <= 10; ++i) text += "file " + std::to_string(i) + "\r\n";
    fresh.WriteFile(c.name, text);
    int seen_at_first_prompt = -1;
    fresh.dialogue()
        .Expect(kMore)
        .Do([&] { seen_at_first_prompt = Count(fresh.console().transcript(), "\nfile ") + 1; })
        .Type("x")
        .Expect(kMore)
        .Type("x");
    ShowFile(fresh, c.name);
    EXPECT_EQ(seen_at_first_prompt, c.lines_before_more) << c.name;
    EXPECT_EQ(Count(fresh.console().transcript(), "More (CR)"), 2) << c.name;
  }
}

TEST_F(DisplayFile, PromptAtEnd) {
  const struct {
    int screen_length;
    bool prompt_at_end;
    int reserved;
    const char* prompt;  // nullptr: none
  } cases[] = {
      {5, true, 0, "Press any key to continue"},
      {5, true, 1, kMore},    // 3 lines + 1 reserved fill the screen of 5
      {6, true, 1, nullptr},  // ... but not one of 6
      {5, false, 0, nullptr},
  };
  for (const auto& c : cases) {
    TestBoard fresh;
    fresh.LogOnForTest();
    fresh.board().call.user.screen_length = static_cast<std::int16_t>(c.screen_length);
    fresh.WriteFile("three.blt", "1\r\n2\r\n3\r\n");
    if (c.prompt) fresh.dialogue().Expect(c.prompt).Type("x");
    ShowFile(fresh, "three.blt", "", c.prompt_at_end, c.reserved);
    EXPECT_TRUE(fresh.dialogue().done());
    const std::string& shown = fresh.console().transcript();
    if (c.prompt) {
      EXPECT_EQ(shown.find(std::string("1\n2\n3\n") + c.prompt), 0u) << shown;
    } else {
      EXPECT_EQ(shown, "1\n2\n3\n");
    }
  }
}

TEST_F(DisplayFile, AnsiLinesGoThroughTheConsoleAndToTheCaller) {
  for (const char* tail : {"/RU", "/AN"}) {
    TestBoard fresh(tail);
    PutCallerOnLine(fresh);
    fresh.WriteFile("colour.blt", "plain\r\n\x1b[1;33mYellow\x1b[0m\r\nafter   \r\n");
    ShowFile(fresh, "colour.blt");
    EXPECT_THAT(fresh.console().ansi_lines, ElementsAre("\x1b[1;33mYellow\x1b[0m", "after"))
        << tail;
    const std::string extra = std::string(tail) == "/AN" ? "\n" : "";
    EXPECT_EQ(fresh.console().transcript(),
              "plain\n\x1b[1;33mYellow\x1b[0m\n" + extra + "after\n" + extra)
        << tail;
    EXPECT_EQ(fresh.port().sent(), "plain\r\n\x1b[1;33mYellow\x1b[0m\r\nafter\r\n") << tail;
  }
}

TEST_F(DisplayFile, EscapeCharacterAndBellsAreStripped) {
  const struct {
    const char* tail;
    bool speaker_on;
    const char* to_caller;
    int bells;
  } cases[] = {
      {"/RU", true, "ding\a dong\x01\r\n", 1},
      {"/RU", false, "ding dong\x01\r\n", 0},
      {"/S2=001", false, "ding\x03 dong\r\n", 0},
  };
  for (const auto& c : cases) {
    TestBoard fresh(c.tail);
    PutCallerOnLine(fresh);
    fresh.board().screen.speaker_on = c.speaker_on;
    fresh.WriteFile("bell.blt", "ding\a\x03 dong\x01\r\n");
    ShowFile(fresh, "bell.blt");
    EXPECT_EQ(fresh.port().sent(), c.to_caller) << c.tail << " speaker " << c.speaker_on;
    EXPECT_EQ(fresh.console().bells, c.bells) << c.tail << " speaker " << c.speaker_on;
  }
}

TEST_F(DisplayFile, LongNamesAreLoggedOnTwoLines) {
  const std::string seventy = std::string(66, 'a') + ".blt";
  const std::string seventy_five = std::string(71, 'b') + ".blt";
  t.WriteFile(seventy, "x\r\n");
  t.WriteFile(seventy_five, "y\r\n");
  Show(seventy);
  Show(seventy_five);
  EXPECT_THAT(t.NodeLog(), ElementsAre("Displayed " + std::string(66, 'A') + ".BLT",
                                       "Displayed:", std::string(71, 'B') + ".BLT"));
}

TEST_F(DisplayFile, QuestionnairesAreNotLoggedAndLeaveNoFlag) {
  const struct {
    const char* name;
    bool logged;
  } cases[] = {{"survey.pol", false}, {"menu.pol", false}, {"news.blt", true}};
  for (const auto& c : cases) {
    TestBoard fresh;
    fresh.LogOnForTest();
    fresh.WriteFile(c.name, "~N\r\nQuestion one?\r\n~?03\r\nThanks\r\n");
    ShowFile(fresh, c.name);
    EXPECT_EQ(fresh.console().transcript(), "Question one?\nThanks\n") << c.name;
    EXPECT_EQ(fresh.NodeLog().size(), c.logged ? 1u : 0u) << c.name;
    EXPECT_EQ(fresh.board().input.last.nonstop, c.logged) << c.name;
  }
}

}  // namespace
}  // namespace io
