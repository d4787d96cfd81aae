// The INFO menu and the HELP screen with its tilde line.
#include "info/info_screens.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "testing/test_board.h"

namespace info {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

constexpr const char* kMenu = "Help (CR), Program, Description, Version, Copyright, Quit (ESC)\n: ";
constexpr const char* kInclude = ":  Use /INCLUDE:filename[.INC] to load text files into messages";

// A remote caller on an open line with its carrier.
void PutCallerOnLine(TestBoard& t) {
  t.LogOnForTest(false);
  t.board().call.port_open = true;
  t.port().open = true;
  t.port().carrier = true;
}

TEST(InfoMenu, ChoicesAndQuit) {
  TestBoard t;
  t.LogOnForTest();
  t.dialogue()
      .Expect(kMenu)
      .Type("\r")  // CR: the HELP screen
      .Expect("Press any key to continue")
      .Type("x")
      .Expect(kMenu)
      .Type("v\r")
      .Expect(kMenu)
      .Type("x\r")  // unknown: the menu again
      .Expect(kMenu)
      .Type("p\r")
      .Expect(kMenu)
      .Type("d\r")
      .Expect(kMenu)
      .Type("c\r")
      .Expect(kMenu)
      .Type("q\r");
  EXPECT_EQ(t.RunStep([&] { InfoMenu(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  const std::string& shown = t.console().transcript();
  EXPECT_THAT(shown, HasSubstr("\nINFO\n\n"));
  EXPECT_THAT(shown, HasSubstr("\nHELP\n\n   CR = The ENTER key"));
  EXPECT_THAT(shown, HasSubstr("\nVEKO Version 2.47.C\n"));
  EXPECT_THAT(shown, HasSubstr("  Program:  VEKO for Linux Version 2.47.C\n"));
  EXPECT_THAT(shown, Not(HasSubstr(kInclude)));  // a caller of level 0
  EXPECT_THAT(t.NodeLog(),
              ElementsAre("Displayed HELP", "VEKO Version 2.47.C", "Displayed VEKO PROGRAM INFO",
                          "Displayed VEKO DESCRIPTION INFO", "Displayed VEKO COPYRIGHT INFO"));
}

TEST(InfoMenu, EscapeLeaves) {
  TestBoard t;
  t.LogOnForTest();
  t.dialogue().Expect(kMenu).Type("\x1b");
  EXPECT_EQ(t.RunStep([&] { InfoMenu(t.board()); }), -1);
  EXPECT_TRUE(t.NodeLog().empty());
}

TEST(KeysHelp, TildeLineReachesTheCallerWhole) {
  TestBoard t;
  PutCallerOnLine(t);
  t.dialogue().ExpectCaller("Press any key to continue").Call("x");
  EXPECT_EQ(t.RunStep([&] { ShowKeysHelp(t.board()); }), -1);
  EXPECT_THAT(t.port().sent(), HasSubstr("\r\n   ^X = Emulates the ESC key\r\n"
                                         "    ~ = Emulates the ESC key\r\n"
                                         "    @ = Displays the day"));
  EXPECT_THAT(t.console().transcript(), HasSubstr("\n    ~ = Emulates the ESC key\n"));
  EXPECT_THAT(t.console().transcript(),
              HasSubstr("- Entering a CR will execute the default menu command\n"
                        "Press any key to continue"));
  EXPECT_FALSE(t.board().input.last.abort);
  EXPECT_THAT(t.NodeLog(), ElementsAre("Displayed HELP"));
}

TEST(KeysHelp, IncludeLineForCoSysopAndSysop) {
  const struct {
    int level;
    const char* title;
  } cases[] = {{997, nullptr}, {998, "CoSysOp"}, {999, "SysOp"}};
  for (const auto& c : cases) {
    TestBoard t;
    t.LogOnForTest();
    t.board().call.user.security_level = static_cast<std::int16_t>(c.level);
    // A key typed after the prompt is dropped before control goes back.
    t.dialogue().Expect("Press any key to continue").Type("xq");
    EXPECT_EQ(t.RunStep([&] { ShowKeysHelp(t.board()); }), -1);
    const std::string& shown = t.console().transcript();
    if (c.title == nullptr) {
      EXPECT_THAT(shown, Not(HasSubstr("/INCLUDE:"))) << c.level;
    } else {
      // After the prompt: an empty line, then the title and the hint.
      const std::size_t prompt = shown.find("Press any key to continue");
      EXPECT_EQ(shown.find("\n" + std::string(c.title) + kInclude + "\n"), shown.find("\n", prompt))
          << c.level;
    }
    EXPECT_TRUE(t.board().input.local_keys.empty()) << c.level;
    EXPECT_FALSE(t.console().ReadKey().has_value()) << c.level;
  }
}

TEST(Copyright, PauseOnlyWhenAsked) {
  for (bool pause : {false, true}) {
    TestBoard t;
    t.LogOnForTest();
    if (pause) t.dialogue().Expect("Press any key to continue").Type("x");
    EXPECT_EQ(t.RunStep([&] { ShowCopyright(t.board(), pause); }), -1);
    const std::string& shown = t.console().transcript();
    EXPECT_EQ(shown.find("Press any key") != std::string::npos, pause);
    // An empty line, four lines, an empty line, six lines.
    const std::string body = shown.substr(0, shown.find("Press any key"));
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 12);
    EXPECT_EQ(body.rfind("\n", 0), 0u);
    EXPECT_THAT(t.NodeLog(), ElementsAre("Displayed VEKO COPYRIGHT INFO"));
  }
}

TEST(ProgramInfo, LabelsLineUpAndTheBuildDateIsLong) {
  TestBoard t;
  ShowProgramInfo(t.board());
  std::string shown = t.console().transcript();
  ASSERT_EQ(shown.rfind("\n", 0), 0u);
  std::istringstream lines(shown.substr(1));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_EQ(line.find(":  "), 9u) << line;
  }
  EXPECT_GE(count, 4);
  EXPECT_THAT(shown, HasSubstr("  Program:  VEKO for Linux Version 2.47.C\n"));
  EXPECT_THAT(t.NodeLog(), ElementsAre("Displayed VEKO PROGRAM INFO"));
}

TEST(ProgramInfo, BuildDateForms) {
  EXPECT_EQ(BuildDate("03-07-1994", "Dec 23 2026"), "03-07-1994");
  EXPECT_EQ(BuildDate("1994-03-07", "Dec 23 2026"), "03-07-1994");
  EXPECT_EQ(BuildDate("", "Mar  7 1994"), "03-07-1994");
  EXPECT_EQ(BuildDate("", "Dec 23 2026"), "12-23-2026");
  EXPECT_EQ(BuildDate("soon", "Dec 23 2026"), "12-23-2026");
}

TEST(Description, TitleWithVersionOnTheFirstLine) {
  TestBoard t;
  ShowDescription(t.board());
  const std::string& shown = t.console().transcript();
  EXPECT_EQ(shown.rfind("\nVEKO for Linux Version 2.47.C ", 0), 0u);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 8);
  EXPECT_THAT(t.NodeLog(), ElementsAre("Displayed VEKO DESCRIPTION INFO"));
}

}  // namespace
}  // namespace info
