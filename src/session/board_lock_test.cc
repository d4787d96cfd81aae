// The board-wide lock between two lines of one board directory: each a Board
// of its own over the same files (one clock, so that the waits are instant),
// the line under test entering the board while the other is in each of its
// states, the READY cycle, the repair made only by an exclusive holder, and
// the maintenance decided only there.
#include "session/board_lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "core/board.h"
#include "messages/messages_menu.h"
#include "session/board_hooks.h"
#include "session/maintenance.h"
#include "testing/test_board.h"
#include "users/current_user.h"
#include "users/user_file.h"

namespace session {
namespace {

using ::testing::Contains;
using ::testing::Not;
using testing_support::TestBoard;

constexpr const char* kWaiting =
    "Daily maintenance due: waiting for the other lines to end their calls";
constexpr const char* kPostponed = "Daily maintenance postponed: other lines still in a call";

// A second line on the TestBoard's directory, sharing its console and clock.
class OtherLine {
 public:
  explicit OtherLine(TestBoard& t)
      : files_(t.dir(), t.dir()),
        board_(core::Platform{t.console(), t.clock(), t.port(), t.printer(), files_, t.runner()}),
        hooks_(board_) {
    board_.switches = core::Switches("/RU /SH");
  }
  core::Board& board() { return board_; }
  // Its start-up on an idle board, then its call.
  void InACall() {
    EnterBoard(board_);
    ShareBoard(board_);
  }
  void InItsMaintenance() { EnterBoard(board_); }
  void Leaves() { board_.sharing.board_lock.Close(); }

 private:
  platform::FileSystem files_;
  core::Board board_;
  BoardHooks hooks_;
};

struct Board2 {
  TestBoard t{"/RU /SH"};
  OtherLine other{t};
  Board2() {
    t.ChangeSettings([](core::Settings& s) { s.com_port = 0; });
    t.WriteFile("OPTIMIZE.LOG", t.board().Today() + "\r\n");
  }
  void MakeDue() { t.WriteFile("OPTIMIZE.LOG", "01-01-1990\r\n"); }
  // The other line lets the lock go `after` seconds into the wait (never: < 0).
  void OtherLeavesAfter(double after) {
    const double at = t.clock().Monotonic() + after;
    t.clock().on_idle = [this, at, after] {
      if (after >= 0 && t.clock().Monotonic() >= at) other.Leaves();
      if (t.clock().Monotonic() > at + 2 * kWaitForIdleBoard + 3600)
        throw std::runtime_error("hung");
    };
  }
  double Waited(const std::function<void()>& step) {
    const double start = t.clock().Monotonic();
    EXPECT_EQ(t.RunStep(step), -1);
    return t.clock().Monotonic() - start;
  }
};

TEST(BoardLockTest, EnteringTheBoardWhileTheOtherLineIsInEachOfItsStates) {
  struct Case {
    const char* what;
    bool other_in_call, other_in_maintenance, due;
    double other_leaves_after;  // seconds; < 0: stays for good
    bool exclusive, repaired, waited, postponed;
  };
  const Case cases[] = {
      {"an idle board", false, false, true, -1, true, true, false, false},
      {"a call on, nothing due", true, false, false, -1, false, false, false, false},
      {"a call on, due, ends in a minute", true, false, true, 60, true, true, true, false},
      {"a call on for good, due", true, false, true, -1, false, false, true, true},
      // The other line's maintenance is waited out; then the board is idle.
      {"the other's maintenance", false, true, false, 60, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board2 b;
    if (c.due) b.MakeDue();
    if (c.other_in_call) b.other.InACall();
    if (c.other_in_maintenance) b.other.InItsMaintenance();
    b.t.WriteFile("user.tmp", "half a sort");  // a maintenance cut short left it
    b.t.WriteFile("main.hdn", "half a scroll");
    b.OtherLeavesAfter(c.other_leaves_after);
    const double waited = b.Waited([&] { EnterBoard(b.t.board()); });
    const platform::BoardLock& lock = b.t.board().sharing.board_lock;
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(lock.exclusive(), c.exclusive);
    EXPECT_EQ(b.t.board().AloneOnBoard(), c.exclusive);
    EXPECT_EQ(!b.t.Exists("user.tmp") && !b.t.Exists("main.hdn"), c.repaired);
    EXPECT_EQ(b.t.board().sharing.maintenance_postponed, c.postponed);
    if (c.other_leaves_after >= 0) {
      EXPECT_GE(waited, c.other_leaves_after);
    }
    if (c.postponed) {
      EXPECT_GE(waited, kWaitForIdleBoard);
    }
    const std::vector<std::string> log = b.t.NodeLog();
    if (c.waited) {
      EXPECT_THAT(log, Contains(kWaiting));
      EXPECT_THAT(b.t.console().transcript(), ::testing::HasSubstr("Going off hook"));
    } else {
      EXPECT_THAT(log, Not(Contains(kWaiting)));
    }
    EXPECT_EQ(c.postponed, std::find(log.begin(), log.end(), kPostponed) != log.end());

    // The maintenance is decided and run only by the exclusive holder.
    EXPECT_EQ(b.t.RunStep([&] { OptimizeSystem(b.t.board(), 100); }), -1);
    const bool ran = b.t.ReadFile("OPTIMIZE.LOG") == b.t.board().Today() + "\r\n";
    EXPECT_EQ(ran, c.due ? c.exclusive : true);
    const std::vector<std::string> after = b.t.NodeLog();
    EXPECT_EQ(std::find(after.begin(), after.end(), "OFF LINE:  Optimizing system") != after.end(),
              c.due && c.exclusive);

    // The rest of the start-up shares the board with the other lines.
    ShareBoard(b.t.board());
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(lock.exclusive());
  }
}

TEST(BoardLockTest, AtReadyTheLineKeepsNobodyFromTheMaintenanceAndACallWaitsItOut) {
  Board2 b;
  core::Board& line = b.t.board();
  EXPECT_EQ(b.t.RunStep([&] { EnterBoard(line); }), -1);
  ShareBoard(line);
  // In its start-up and at READY: the other line cannot have the board alone
  // until this one lets it go.
  EXPECT_EQ(b.other.board().sharing.board_lock.Open(b.t.dir() / core::kBoardLockFile), 0);
  EXPECT_EQ(b.other.board().sharing.board_lock.TryExclusive(), platform::kLockRefused);
  LetBoardGo(line);
  EXPECT_FALSE(line.sharing.board_lock.held());
  b.other.InItsMaintenance();
  EXPECT_TRUE(b.other.board().AloneOnBoard());
  // A call rings meanwhile: it is answered once the maintenance is over.
  b.OtherLeavesAfter(90);
  bool let_go = false;
  EXPECT_GE(b.Waited([&] { let_go = HoldBoardForCall(line); }), 90);
  EXPECT_TRUE(let_go);  // the current group is opened again
  EXPECT_TRUE(line.sharing.board_lock.held());
  EXPECT_FALSE(line.sharing.board_lock.exclusive());
  // Already held: nothing to do.
  EXPECT_FALSE(HoldBoardForCall(line));
}

TEST(BoardLockTest, AOneLineBoardTakesNoLockAndRepairsAsItOpens) {
  TestBoard t("/RU");
  t.WriteFile("user.tmp", "half a sort");
  EXPECT_EQ(t.RunStep([&] { EnterBoard(t.board()); }), -1);
  EXPECT_FALSE(t.board().sharing.board_lock.is_open());
  EXPECT_FALSE(t.Exists(core::kBoardLockFile));
  EXPECT_FALSE(HoldBoardForCall(t.board()));
  EXPECT_TRUE(t.board().AloneOnBoard());
  EXPECT_TRUE(t.Exists("user.tmp"));
  EXPECT_EQ(t.RunStep([&] { users::OpenUserLog(t.board()); }), -1);
  EXPECT_FALSE(t.Exists("user.tmp"));
}

TEST(BoardLockTest, ALineInACallLeavesTheFilesOfAMaintenanceAtWorkAlone) {
  Board2 b;
  b.other.InItsMaintenance();
  b.t.WriteFile("user.tmp", "the other line's sort, half written");
  b.t.WriteFile("main.hdn", "the other line's scroll, half written");
  // The bug this lock mends: opening USER.LOG or a group repaired the files
  // of the maintenance that another line was running.
  core::Board& line = b.t.board();
  EXPECT_EQ(b.t.RunStep([&] {
    users::OpenUserLog(line);
    messages::OpenGroup(line, "main");
  }),
            -1);
  EXPECT_TRUE(b.t.Exists("user.tmp"));
  EXPECT_TRUE(b.t.Exists("main.hdn"));
}

}  // namespace
}  // namespace session
