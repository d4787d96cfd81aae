// The daily maintenance: a whole start-up on the day after the last run (its
// lines in order, DAILY.BAT, the user file regrouped and sorted, groups at
// and over the limit scrolled), and the date check with /OP and the switch
// lines for each state OPTIMIZE.LOG can be in.
#include "session/maintenance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "core/board.h"
#include "messages/group_fixture.h"
#include "testing/test_board.h"
#include "users/user_log_fixture.h"

namespace session {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using testing_support::TestBoard;
using users::fixture::User;

// The position of each line in `lines`, each searched after the one before;
// -1 for a line that does not follow.
std::vector<int> Positions(const std::vector<std::string>& lines,
                           const std::vector<std::string>& wanted) {
  // `from` moves on only after a match, so one missing line gives a single -1 and does not spoil
  // the search for those after it. A wanted line needs to match only the start of a log line:
  // "Elapsed time: " fits any duration.
  std::vector<int> at;
  std::size_t from = 0;
  for (const std::string& line : wanted) {
    std::size_t i = from;
    while (i < lines.size() && lines[i].rfind(line, 0) != 0) ++i;
    at.push_back(i < lines.size() ? static_cast<int>(i) : -1);
    if (i < lines.size()) from = i + 1;
  }
  return at;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(MaintenanceTest, TheFirstStartUpOfTheNextDayRunsTheWholeMaintenanceInOrder) {
  TestBoard t("/RU");
  t.WriteFile("VEKO.INI", "COM_PORT=0\r\nMESSAGE_SCROLL_RATE=100\r\n");
  // The test clock stands at December 23, 2026, so this date is yesterday's and the run is due.
  t.WriteFile("OPTIMIZE.LOG", "12-22-2026\r\n");
  t.WriteFile("DAILY.BAT", "echo daily\n");
  // The names are out of order, differ in case and include a record made with -1, which is
  // expected to disappear: six records go in and five come out.
  t.WriteFile("USER.LOG",
              users::fixture::Bytes({User("Zed", "Last"), User("mary", "Smith"),
                                     User("Gone", "Away", "pw", -1), User("Al", "Brown"),
                                     User("Mary", "Adams"), User("bob", "Jones")}));
  t.WriteFile("group.ini",
              "GROUP_NAME=Sales\r\nGROUP_FILENAME=sales\r\n"
              "GROUP_NAME=Small\r\nGROUP_FILENAME=small\r\nEND_OF_GROUPS=\r\n");
  // With a limit of 100 the three groups lie at it (100), over it (150) and just under it (99).
  // The two pointers of MAIN, 10 and 99, fall on either side of the point where the scrolled group
  // will begin.
  const auto main_group = messages::fixture::Group(100, 3, 1, {{"AAAA0001", 10}, {"BBBB0002", 99}});
  const auto sales = messages::fixture::Group(150, 2, 501);
  const auto small = messages::fixture::Group(99, 1, 1);
  for (const auto& [name, g] :
       {std::pair{"main", &main_group}, {"sales", &sales}, {"small", &small}}) {
    t.WriteFile(std::string(name) + ".hdr", g->hdr);
    t.WriteFile(std::string(name) + ".msg", g->msg);
    if (!g->ptr.empty()) t.WriteFile(std::string(name) + ".ptr", g->ptr);
  }
  t.dialogue().Expect("Local (CR), Quit (ESC)").Type("q\r");
  // Exit code 1 comes from the Quit entry of READY, so the start-up did go on after the
  // maintenance.
  EXPECT_EQ(t.Run(), 1);

  const std::vector<std::string> log = t.NodeLog();
  const std::vector<int> at =
      Positions(log, {"Run started", "OFF LINE:  Optimizing system", "Ran DAILY.BAT",
                      "Updated INDEX.LOG", "Sorted USER.LOG", "5 user(s) indexed and sorted",
                      "Checking GROUP sizes:", "Scrolled MAIN", "Scrolled SALES", "SMALL checks OK",
                      "2 group(s) scrolled", "ON LINE:  Optimization complete",
                      "Elapsed time: ", "Waiting for call # 1"});
  // A -1 means that a line is absent or stands before one that it should follow; the whole log is
  // printed in that case.
  EXPECT_THAT(at, Not(Contains(-1))) << Joined(log);
  // Counted from 0, entry 12 of the wanted list is the elapsed time and entry 13 the waiting line.
  EXPECT_EQ(at[12] + 1, at[13]) << "nothing between the elapsed time and READY";
  EXPECT_THAT(log, Not(Contains("Today's start-up switches are:")));  // a tail of /RU is not logged

  // An ASSERT, since calls[0] below must exist. It also proves that the batch file was launched
  // once only.
  ASSERT_EQ(t.runner().calls.size(), 1u);
  EXPECT_THAT(t.runner().calls[0].launch.args[0], ::testing::EndsWith("DAILY.BAT"));
  // The order is by first name, then last name, without regard to case: bob comes before Mary, and
  // Mary Adams before mary Smith.
  EXPECT_THAT(users::fixture::Names(t.ReadFile("USER.LOG")),
              ElementsAre("Al Brown", "bob Jones", "Mary Adams", "mary Smith", "Zed Last"));
  EXPECT_TRUE(t.Exists("INDEX.LOG"));

  // MAIN drops 24 of its 100 messages: 76 stay and the starting number moves from 1 to 25. The
  // pointer to 10 goes with them, the one to 99 stays.
  EXPECT_EQ(t.ReadFile("main.hdr"), messages::fixture::Group(76, 3, 25).hdr);
  EXPECT_EQ(t.ReadFile("main.msg"), messages::fixture::Group(76, 3, 25).msg);
  EXPECT_EQ(t.ReadFile("main.ptr"), messages::fixture::Group(0, 3, 25, {{"BBBB0002", 99}}).ptr);
  // The same share of 150 is 36, which leaves 114 and moves the starting number from 501 to 537.
  EXPECT_EQ(t.ReadFile("sales.hdr"), messages::fixture::Group(114, 2, 537).hdr);
  // At 99 the group is below the limit, so its header file must stay byte for byte the same.
  EXPECT_EQ(t.ReadFile("small.hdr"), small.hdr);
  EXPECT_EQ(t.ReadFile("OPTIMIZE.LOG"), "12-23-2026\r\n");
  // The new file was renamed to OPTIMIZE.LOG, so nothing remains under the interim name.
  EXPECT_FALSE(t.Exists("optimize.new"));

  // On the screen: off hook first, the batch file, and start-up goes on.
  const std::string& screen = t.console().transcript();
  const std::size_t off_hook = screen.find("Going off hook");
  const std::size_t daily = screen.find("Running DAILY.BAT... ");
  const std::size_t groups = screen.find("Checking GROUP sizes:");
  // StartUp has already printed this text once before the maintenance; rfind picks the later one,
  // printed when OptimizeSystem is done.
  const std::size_t initializing = screen.rfind("\nInitializing...");
  EXPECT_LT(off_hook, daily);
  EXPECT_LT(daily, groups);
  EXPECT_LT(groups, initializing);
  // A failed find gives npos, the largest value. In the comparisons above that would fail for each
  // text but the last, which therefore needs a check of its own.
  EXPECT_NE(initializing, std::string::npos);
}

struct DateCase {
  const char* tail;
  std::optional<std::string> optimize_log;  // nullopt: no file
  bool runs;
  std::vector<std::string> switch_lines;  // logged after "OFF LINE"
};

TEST(MaintenanceTest, TheDateCheckRunsOncePerDayOrWithOp) {
  const std::string today = "12-23-2026\r\n";
  // The switch lines depend on how the tail begins: "/RU /OP" logs none, while "/op /ru" does and
  // appears in capitals.
  const DateCase cases[] = {
      {"/RU", std::nullopt, false, {}},  // a new installation only records the date
      {"/RU", today, false, {}},         // the second start-up of the day
      {"/RU", "12-22-2026\r\n", true, {}},
      {"/RU", "  12-23-2026,later\r\n", false, {}},  // the first item of the file
      {"/RU", "not a date\r\n", true, {}},
      {"/RU", "", true, {}},  // an empty file holds no date
      {"/OP", std::nullopt, true, {"Today's start-up switches are:", "/OP"}},
      {"/OP", today, true, {"Today's start-up switches are:", "/OP"}},
      {"/RU /OP", today, true, {}},
      {"/op /ru", today, true, {"Today's start-up switches are:", "/OP /RU"}},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(std::string(c.tail) + " with " +
                 (c.optimize_log ? "\"" + *c.optimize_log + "\"" : "no file"));
    TestBoard t(c.tail);
    // OptimizeSystem is called on its own, without PrepareSystem to load a VEKO.INI, so the
    // setting is put in directly.
    t.ChangeSettings([](core::Settings& s) { s.com_port = 0; });
    t.WriteFile("DAILY.BAT", "echo daily\n");
    if (c.optimize_log) t.WriteFile("OPTIMIZE.LOG", *c.optimize_log);
    // The result is -1 and not an exit code, since OptimizeSystem returns to its caller whether or
    // not the work was due.
    EXPECT_EQ(t.RunStep([&] { OptimizeSystem(t.board(), 100); }), -1);
    const std::vector<std::string> log = t.NodeLog();
    if (!c.runs) {
      EXPECT_TRUE(log.empty()) << Joined(log);
      EXPECT_TRUE(t.runner().calls.empty());
      // A day without a run leaves the file as it was, even with extra text in it; only a missing
      // file is created, with today's date.
      EXPECT_EQ(t.ReadFile("OPTIMIZE.LOG"), c.optimize_log.value_or(today));
      continue;
    }
    std::vector<std::string> wanted = {"OFF LINE:  Optimizing system"};
    wanted.insert(wanted.end(), c.switch_lines.begin(), c.switch_lines.end());
    for (const char* line :
         {"Ran DAILY.BAT", "Checking GROUP sizes:", "MAIN checks OK", "0 group(s) scrolled",
          "ON LINE:  Optimization complete", "Elapsed time:  0 second(s)"}) {
      wanted.push_back(line);
    }
    // The whole log is compared, so an extra line would fail too. The elapsed time is 0 because
    // the test clock does not move during the work.
    EXPECT_EQ(log, wanted);  // no USER.LOG: the user steps log nothing
    EXPECT_EQ(t.runner().calls.size(), 1u);
    EXPECT_EQ(t.ReadFile("OPTIMIZE.LOG"), today);
  }
}

TEST(MaintenanceTest, WithTheDateSwitchDailyBatIsNotRunYetReported) {
  // The tail still begins with /RU, and yesterday's date in the file makes the run due; the added
  // date is the clock's own day.
  TestBoard t("/RU /12-23-2026");
  t.ChangeSettings([](core::Settings& s) { s.com_port = 0; });
  t.WriteFile("DAILY.BAT", "echo daily\n");
  t.WriteFile("OPTIMIZE.LOG", "12-22-2026\r\n");
  EXPECT_EQ(t.RunStep([&] { OptimizeSystem(t.board(), 100); }), -1);
  // Only the launch is left out: the log and the screen carry the same lines as when the batch
  // file does run.
  EXPECT_TRUE(t.runner().calls.empty());
  EXPECT_THAT(t.NodeLog(), Contains("Ran DAILY.BAT"));
  EXPECT_THAT(t.console().transcript(), ::testing::HasSubstr("Running DAILY.BAT... "));
}

}  // namespace
}  // namespace session
