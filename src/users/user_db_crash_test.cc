// The rebuild and the sort killed at every step: whatever the moment, the
// next open finds a complete user database, the old one or the new one.
#include <gtest/gtest.h>

#include <functional>

#include "testing/kill_points.h"
#include "testing/test_board.h"
#include "users/current_user.h"
#include "users/user_db_recovery.h"
#include "users/user_log_fixture.h"
#include "users/user_maintenance.h"

namespace users {
namespace {

using fixture::User;

struct Database {
  std::string user_log, index_log, user_bak, index_bak;
};

Database Fixture() {
  Database d;
  std::vector<core::UserRecord> records;
  const char* names[] = {"zed", "Mary", "al",   "~x",  "Bob", "mary",
                         "1st", "Carl", "Yves", "bea", "Al"};
  int i = 0;
  for (const char* name : names) {
    records.push_back(User(name, "Last" + std::to_string(i % 3), "pw", i == 4 ? -1 : 0,
                           "ID" + std::to_string(i)));
    ++i;
  }
  d.user_log = fixture::Bytes(records);
  d.index_log = fixture::IndexText(std::vector<int>(26, 1));
  d.user_bak = fixture::Bytes({User("Older", "Backup")});
  d.index_bak = "older index\r\n";
  return d;
}

void Install(testing_support::TestBoard& t, const Database& d) {
  t.WriteFile("USER.LOG", d.user_log);
  t.WriteFile("INDEX.LOG", d.index_log);
  t.WriteFile("USER.BAK", d.user_bak);
  t.WriteFile("INDEX.BAK", d.index_bak);
}

Database Read(const testing_support::TestBoard& t) {
  return {t.ReadFile("USER.LOG"), t.ReadFile("INDEX.LOG"), t.ReadFile("USER.BAK"),
          t.ReadFile("INDEX.BAK")};
}

void RunMaintenance(core::Board& board) {
  RebuildUserIndex(board);
  SortUserLog(board);
}

// Runs `operation` cut at step `kill_at` of its file work (see kill_points.h).
bool RunKilledAt(int kill_at, const std::function<void()>& operation) {
  return testing_support::RunKilledAt(kill_at, &SetUserDbStepHook, operation);
}

TEST(UserDbCrashTest, KilledAtAnyStepTheNextOpenFindsTheOldOrTheNewDatabase) {
  const Database old_db = Fixture();
  Database rebuilt, sorted;
  {
    testing_support::TestBoard t;
    Install(t, old_db);
    RebuildUserIndex(t.board());
    rebuilt = Read(t);
    SortUserLog(t.board());
    sorted = Read(t);
  }
  ASSERT_NE(rebuilt.user_log, old_db.user_log);
  ASSERT_NE(sorted.user_log, rebuilt.user_log);

  int saw_old = 0, saw_rebuilt = 0, saw_sorted = 0;
  int kill_at = 1;
  for (;; ++kill_at) {
    testing_support::TestBoard t;
    Install(t, old_db);
    if (!RunKilledAt(kill_at, [&t] { RunMaintenance(t.board()); })) break;
    // The recovery of the next start-ups, each killed one step later than
    // the one before, until one runs to its end.
    int recoveries = 1;
    while (RunKilledAt(recoveries, [&t] { OpenUserLog(t.board()).Close(); })) ++recoveries;
    OpenUserLog(t.board()).Close();
    const Database now = Read(t);
    SCOPED_TRACE("killed at step " + std::to_string(kill_at));
    for (const char* leftover : {"user.new", "index.new", "user.tmp"})
      EXPECT_FALSE(t.Exists(leftover));
    if (now.user_log == old_db.user_log) {
      ++saw_old;
      EXPECT_EQ(now.index_log, old_db.index_log);
      EXPECT_EQ(now.user_bak, old_db.user_bak);  // untouched before the commit
      EXPECT_EQ(now.index_bak, old_db.index_bak);
    } else {
      if (now.user_log == rebuilt.user_log) {
        ++saw_rebuilt;
      } else {
        EXPECT_EQ(now.user_log, sorted.user_log) << "USER.LOG is neither old nor new";
        ++saw_sorted;
      }
      EXPECT_EQ(now.index_log, rebuilt.index_log);
      EXPECT_EQ(now.user_bak, old_db.user_log);
      EXPECT_EQ(now.index_bak, old_db.index_log);
    }
    // And the next maintenance run completes the work.
    RunMaintenance(t.board());
    EXPECT_EQ(t.ReadFile("USER.LOG"), sorted.user_log);
    EXPECT_EQ(t.ReadFile("INDEX.LOG"), sorted.index_log);
  }
  EXPECT_GT(saw_old, 3);
  EXPECT_GT(saw_rebuilt, 3);
  EXPECT_GT(saw_sorted, 0);
  std::printf("maintenance killed at %d steps: %d old, %d rebuilt, %d sorted\n", kill_at - 1,
              saw_old, saw_rebuilt, saw_sorted);
}

// With other lines on the board, a USER.TMP or USER.NEW may be a pass
// being written now: a line's open leaves them, and USER.LOG, as they are.
TEST(UserDbCrashTest, ALineOfASharedBoardLeavesAnotherPassFilesAlone) {
  const Database db = Fixture();
  testing_support::TestBoard t("/RU /SH");
  Install(t, db);
  t.WriteFile("USER.TMP", "being written");
  t.WriteFile("USER.NEW", db.user_bak);
  t.WriteFile("INDEX.NEW", "new index\r\n");
  OpenUserFile(t.board());
  OpenUserLog(t.board()).Close();
  EXPECT_EQ(t.ReadFile("USER.TMP"), "being written");
  EXPECT_EQ(t.ReadFile("USER.NEW"), db.user_bak);
  EXPECT_EQ(t.ReadFile("INDEX.NEW"), "new index\r\n");
  EXPECT_EQ(Read(t).user_log, db.user_log);
}

}  // namespace
}  // namespace users
