// Group scrolling: the group files byte for byte after a scroll, the check
// of every group of GROUP.INI with its screen and NODE.LOG lines, and a
// scroll killed at every step: the next open finds the old group or the new
// one, never a mixture, and nothing lost or twice.
#include "messages/group_scroll.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "core/board.h"
#include "messages/current_group.h"
#include "messages/draft.h"
#include "messages/group_fixture.h"
#include "messages/messages_menu.h"
#include "testing/kill_points.h"
#include "testing/test_board.h"

namespace messages {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using testing_support::TestBoard;

// Readers at and around the first kept message (225 in a group 201-300).
const std::vector<std::pair<std::string, long>> kReaders = {
    {"AAAA0001", 0}, {"BBBB0002", 210}, {"CCCC0003", 224}, {"DDDD0004", 225}, {"EEEE0005", 300}};

void Install(TestBoard& t, const std::string& group, const fixture::GroupBytes& g) {
  t.WriteFile(group + ".hdr", g.hdr);
  t.WriteFile(group + ".msg", g.msg);
  if (!g.ptr.empty()) t.WriteFile(group + ".ptr", g.ptr);
}

fixture::GroupBytes Read(const TestBoard& t, const std::string& group) {
  return {t.ReadFile(group + ".hdr"), t.ReadFile(group + ".msg"), t.ReadFile(group + ".ptr")};
}

void ExpectSame(const fixture::GroupBytes& now, const fixture::GroupBytes& want) {
  EXPECT_TRUE(now.hdr == want.hdr) << "header file differs";
  EXPECT_TRUE(now.msg == want.msg) << "text file differs";
  EXPECT_TRUE(now.ptr == want.ptr) << "pointer file differs";
}

void ExpectNoLeftovers(const TestBoard& t, const std::string& group) {
  for (const char* ext : {".hdn", ".msn", ".ptn", ".scr", ".bak"}) {
    EXPECT_FALSE(t.Exists(group + ext)) << group + ext;
  }
}

TEST(GroupScrollTest, AHundredMessageGroupKeepsItsNewest76ByteForByte) {
  TestBoard t;
  Install(t, "main", fixture::Group(100, 5, 201, kReaders));
  t.WriteFile("main.bak", "left by an earlier scroll");
  t.RunStep([&] { ScrollGroups(t.board(), 100); });

  // Messages 225-300 with their text from record 1; readers below 225 dropped.
  ExpectSame(Read(t, "main"), fixture::Group(76, 5, 225, {kReaders[3], kReaders[4]}));
  ExpectNoLeftovers(t, "main");

  // The group stays open and numbers go on from the old highest.
  const GroupSpan span = GetGroupSpan(t.board());
  EXPECT_EQ(span.count, 76);
  EXPECT_EQ(span.lowest, 225);
  EXPECT_EQ(span.highest, 300);
  Draft m;
  m.to_name = "All";
  m.from_name = "New Writer";
  m.from_id = "NWWR0001";
  m.subject = "After the scroll";
  m.lines = {"Hello"};
  EXPECT_EQ(AppendMessage(t.board(), m, m.lines), 301);
  std::int32_t number = 301;
  EXPECT_EQ(ReadHeader(t.board(), number).first_line, 76 * 6 + 1);
}

TEST(GroupScrollTest, EveryGroupOfGroupIniIsCheckedAndThoseAtTheLimitScrolled) {
  TestBoard t;
  t.WriteFile(
      "group.ini",
      "GROUP_SECURITY=500\r\nGROUP_PASSWORD=secret\r\nGROUP_NAME=Sales\r\nGROUP_FILENAME=sales\r\n"
      "GROUP_SECURITY=0\r\nGROUP_PASSWORD=\r\nGROUP_NAME=Empty\r\nGROUP_FILENAME=empty\r\n"
      "GROUP_NAME=Big\r\nGROUP_FILENAME=bigger\r\n"
      "GROUP_NAME=Unnamed\r\nGROUP_FILENAME=\r\n"
      "GROUP_NAME=Never\r\nGROUP_FILENAME=never\r\n"
      "END_OF_GROUPS=\r\n");
  Install(t, "main", fixture::Group(99, 1, 1));
  Install(t, "sales", fixture::Group(100, 2, 1, {{"AAAA0001", 30}}));
  Install(t, "bigger", fixture::Group(120, 1, 1000));
  Install(t, "never", fixture::Group(200, 1, 1));
  t.RunStep([&] { ScrollGroups(t.board(), 100); });

  // 100 messages: records 2 x 76 headers + 76 x 3 text + 1 pointer = 381:
  // 15 dots with 6 left over; 120 messages: 2 x 91 + 91 x 2 = 364 more.
  const std::string& screen = t.console().transcript();
  EXPECT_THAT(screen, HasSubstr("Checking GROUP sizes:\n\nMAIN checks OK\nScrolling SALES..." +
                                std::string(15, '.') + "\nEMPTY checks OK\nScrolling BIGGER..." +
                                std::string(14, '.') + "\n\n2 group(s) scrolled\n"));
  EXPECT_THAT(t.NodeLog(),
              IsSupersetOf({"Checking GROUP sizes:", "MAIN checks OK", "Scrolled SALES",
                            "EMPTY checks OK", "Scrolled BIGGER", "2 group(s) scrolled"}));
  EXPECT_EQ(t.ReadFile("main.hdr"), fixture::Group(99, 1, 1).hdr);
  ExpectSame(Read(t, "sales"), fixture::Group(76, 2, 25, {{"AAAA0001", 30}}));
  ExpectSame(Read(t, "bigger"), fixture::Group(91, 1, 1029));
  // The scan stopped at the group whose file name is empty.
  EXPECT_EQ(t.ReadFile("never.hdr"), fixture::Group(200, 1, 1).hdr);
  EXPECT_EQ(t.board().messages.group, "bigger");  // the last group examined stays open
  EXPECT_EQ(t.board().node_log.dot_counter, (381 + 364) % 25);
}

// Runs `operation` cut at step `kill_at` of its file work (see kill_points.h).
bool RunKilledAt(int kill_at, const std::function<void()>& operation) {
  return testing_support::RunKilledAt(kill_at, &SetGroupScrollStepHook, operation);
}

TEST(GroupScrollTest, KilledAtAnyStepTheNextOpenFindsTheOldOrTheNewGroup) {
  const fixture::GroupBytes old_group = fixture::Group(100, 20, 201, kReaders);
  const fixture::GroupBytes new_group = fixture::Group(76, 20, 225, {kReaders[3], kReaders[4]});
  int saw_old = 0, saw_new = 0;
  int kill_at = 1;
  for (;; ++kill_at) {
    TestBoard t;
    Install(t, "main", old_group);
    t.WriteFile("main.bak", "stale");
    if (!RunKilledAt(kill_at, [&t] { ScrollGroupFiles(t.board(), "main"); })) break;
    SCOPED_TRACE("killed at step " + std::to_string(kill_at));
    // The next start-ups' opens, each killed one step later, until one ends.
    int recoveries = 1;
    while (RunKilledAt(recoveries, [&t] { OpenGroupFiles(t.board(), "main"); })) ++recoveries;
    OpenGroupFiles(t.board(), "main");
    const fixture::GroupBytes now = Read(t, "main");
    for (const char* ext : {".hdn", ".msn", ".ptn", ".scr"})
      EXPECT_FALSE(t.Exists("main" + std::string(ext)));
    if (now.hdr == old_group.hdr) {
      ++saw_old;
      ExpectSame(now, old_group);
    } else {
      ++saw_new;
      ExpectSame(now, new_group);
      EXPECT_FALSE(t.Exists("main.bak"));
    }
    // The next run scrolls a group left old and leaves a new one as it is.
    t.RunStep([&] { ScrollGroups(t.board(), 100); });
    ExpectSame(Read(t, "main"), new_group);
    ExpectNoLeftovers(t, "main");
  }
  EXPECT_GT(saw_old, 5);
  EXPECT_GT(saw_new, 3);
  std::printf("scroll killed at %d steps: %d old, %d new\n", kill_at - 1, saw_old, saw_new);
}

// With other lines on the board, new group files beside the old ones may be
// a scroll being written now: a line's opening of the group leaves them.
TEST(GroupScrollTest, ALineOfASharedBoardLeavesAScrollUnderWayAlone) {
  const fixture::GroupBytes group = fixture::Group(10, 2, 1, {});
  TestBoard t("/RU /SH");
  Install(t, "main", group);
  t.WriteFile("main.hdn", "being written");
  t.WriteFile("main.scr", "");
  t.RunStep([&] { OpenGroupFiles(t.board(), "main"); });
  EXPECT_EQ(t.ReadFile("main.hdn"), "being written");
  EXPECT_TRUE(t.Exists("main.scr"));
  ExpectSame(Read(t, "main"), group);
}

}  // namespace
}  // namespace messages
