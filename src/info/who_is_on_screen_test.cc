// The INFO menu's Who: the list's lines, and the command only on a board of
// several lines.
#include "info/who_is_on_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "info/info_screens.h"
#include "testing/test_board.h"

namespace info {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

store::LineRecord Record(int line, bool running, bool on, std::string name = {},
                         std::string doing = {}, std::string date = {}, std::string time = {}) {
  store::LineRecord record;
  record.line = line;
  record.running = running;
  record.on = on;
  record.name = std::move(name);
  record.doing = std::move(doing);
  record.since_date = std::move(date);
  record.since_time = std::move(time);
  return record;
}

TEST(WhoIsOnScreen, EachLineWithWhoIsOnWhatHeDoesAndSinceWhen) {
  const std::vector<store::LineRecord> records = {
      Record(1, true, true, "John Smith", "MESSAGES menu", "03-07-1994", "21:05:00"),
      Record(2, true, false, "", "Waiting for a call"),
      Record(3, true, true, "A Name Longer Than The Column Is", "In door GUESS", "03-06-1994",
             "23:59:00"),
      Record(4, false, false),
      Record(5, false, false),
      Record(6, true, false, "", "Logging in"),  // a line the setting does not count
  };
  EXPECT_THAT(WhoIsOnLines(records, 4, 2, "03-07-1994"),
              ElementsAre("Line  Caller                     Doing                     Since",
                          "   1  John Smith                 MESSAGES menu             9:05 p.m.",
                          "   2*                            Waiting for a call",
                          "   3  A Name Longer Than The Col In door GUESS             03-06-1994",
                          "   4                             Not running",
                          "   6                             Logging in"));
}

TEST(WhoIsOnScreen, TheInfoMenuHasWhoOnlyWithSeveralLines) {
  for (const bool several : {false, true}) {
    TestBoard t;
    t.LogOnForTest();
    t.board().line.several = several;
    t.dialogue().Expect("Quit (ESC)\n: ").Type(several ? "w\r" : "q\r");
    if (several) t.dialogue().Expect("Quit (ESC)\n: ").Type("q\r");
    t.RunStep([&] { InfoMenu(t.board()); });
    const std::string shown = t.console().transcript();
    if (several) {
      EXPECT_THAT(shown, HasSubstr("Help (CR), Program, Description, Version, Copyright, Who, "
                                   "Quit (ESC)\n"));
      EXPECT_THAT(shown, HasSubstr("\nWHO IS ON\n\nLine  Caller"));
    } else {
      EXPECT_THAT(shown, HasSubstr("\nHelp (CR), Program, Description, Version, Copyright, "
                                   "Quit (ESC)\n"));
      EXPECT_THAT(shown, Not(HasSubstr("Who")));
    }
  }
}

}  // namespace
}  // namespace info
