#include "batch/batch_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "logs/node_log.h"
#include "testing/test_board.h"

namespace batch {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing_support::TestBoard;

TEST(RunBatch, ACallersTransferGetsTheLineAndAnArgumentVector) {
  TestBoard t;
  t.WriteFile("ftx.bat", "exit 0\n");
  t.WriteFile("VEKO.TMP", "");
  t.LogOnForTest(false);
  t.runner().child = [&](const platform::ChildLaunch& launch, platform::Port* line) {
    // The timer stands still while the transfer runs; the child cancels.
    EXPECT_FALSE(t.board().events.timer_armed);
    std::filesystem::remove(t.dir() / "VEKO.TMP");
    return platform::ChildOutcome{.exit_status = 3};
  };
  BatchResult result;
  EXPECT_EQ(
      t.RunStep([&] { result = RunBatch(t.board(), "FTX.BAT  D 2 C:\\FILES\\A;B.ZIP", true); }),
      -1);

  ASSERT_EQ(t.runner().calls.size(), 1u);
  const auto& call = t.runner().calls[0];
  EXPECT_TRUE(call.had_line);
  EXPECT_EQ(call.launch.program, "/bin/sh");
  EXPECT_THAT(call.launch.args,
              ElementsAre((t.dir() / "ftx.bat").string(), "D", "2", "C:\\FILES\\A;B.ZIP"));
  EXPECT_EQ(result.run, Run::kRan);
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_FALSE(t.Exists("VEKO.TMP"));
  EXPECT_TRUE(t.board().events.timer_armed);
  EXPECT_EQ(t.console().suspended, 0);
}

TEST(RunBatch, ALocalSessionLendsTheSysOpsTerminal) {
  TestBoard t;
  t.WriteFile("DOORS.BAT", "exit 0\n");
  t.LogOnForTest(true);
  t.runner().child = [&](const platform::ChildLaunch&, platform::Port* line) {
    EXPECT_EQ(line, nullptr);
    EXPECT_TRUE(t.console().lent);
    return platform::ChildOutcome{};
  };
  t.RunStep([&] { RunBatch(t.board(), "doors.bat 1", false); });
  ASSERT_EQ(t.runner().calls.size(), 1u);
  EXPECT_FALSE(t.runner().calls[0].had_line);
  EXPECT_EQ(t.console().suspended, 1);
  EXPECT_FALSE(t.console().lent);
}

TEST(RunBatch, TheDateSwitchRunsNothing) {
  TestBoard t("/RU /12-23-2026");
  t.WriteFile("FTX.BAT", "exit 0\n");
  t.LogOnForTest(false);
  BatchResult result;
  t.RunStep([&] { result = RunBatch(t.board(), "FTX.BAT U 2 X.ZIP", true); });
  EXPECT_TRUE(t.runner().calls.empty());
  EXPECT_EQ(result.run, Run::kSkipped);
}

TEST(RunBatch, AMissingBatchFileIsReportedNotRun) {
  TestBoard t;
  t.LogOnForTest(false);
  BatchResult result;
  t.RunStep([&] { result = RunBatch(t.board(), "FTX.BAT D 2 X.ZIP", true); });
  EXPECT_TRUE(t.runner().calls.empty());
  EXPECT_EQ(result.run, Run::kNotStarted);
  EXPECT_THAT(t.console().transcript(), HasSubstr("ERROR:  Cannot run FTX.BAT: not found"));
}

TEST(RunBatch, ACallerLostDuringTheBatchEndsTheCall) {
  TestBoard t;
  t.WriteFile("FTX.BAT", "exit 0\n");
  t.LogOnForTest(false);
  t.runner().child = [&](const platform::ChildLaunch&, platform::Port*) {
    t.port().carrier = false;
    return platform::ChildOutcome{.exit_status = 129, .carrier_lost = true};
  };
  EXPECT_NE(t.RunStep([&] { RunBatch(t.board(), "FTX.BAT D 2 X.ZIP", true); }), -1);
}

// What the caller's program still sends as it hands the line back (here
// the rest of a cancel run and an "OO", each less than half a second after
// the last) is dropped until the line has been quiet for half a second; what
// he types after that is his. One who never stops holds the board three
// seconds at most.
TEST(RunBatch, WhatComesAsTheLineIsHandedBackIsDroppedTillItIsQuiet) {
  const struct {
    const char* name;
    std::vector<double> arrivals;  // seconds after the child's end
    double quiet_from;             // the drain is over by then
  } cases[] = {
      {"a few stragglers", {0, 0.2, 0.6, 1.0}, 1.5},
      {"a caller who never stops", {}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard t;
    t.WriteFile("FTX.BAT", "exit 0\n");
    t.LogOnForTest(false);
    double ended = 0;
    std::size_t next = 0;
    t.runner().child = [&](const platform::ChildLaunch&, platform::Port*) {
      ended = t.board().os.clock.Monotonic();
      return platform::ChildOutcome{};
    };
    std::string dropped;
    t.clock().on_idle = [&] {
      const double since = t.board().os.clock.Monotonic() - ended;
      if (c.arrivals.empty() ? since < 10 : next < c.arrivals.size() && since >= c.arrivals[next]) {
        ++next;
        t.port().Receive("\x18\x18OO");
      }
    };
    double returned = 0;
    t.RunStep([&] {
      RunBatch(t.board(), "FTX.BAT D 2 X.ZIP", true);
      returned = t.board().os.clock.Monotonic();
    });
    t.clock().on_idle = nullptr;
    EXPECT_GE(returned - ended, c.quiet_from);
    EXPECT_LT(returned - ended, c.quiet_from + 0.1);
    if (!c.arrivals.empty()) {
      EXPECT_EQ(t.port().ReadAvailable(), "") << "left for the next prompt";
    }
  }
}

TEST(TransferTimer, LogsTheWholeSecondsAcrossMidnight) {
  TestBoard t;
  t.clock().Set("12-23-2026", "23:59:30");
  TransferTimer timer(t.board());
  t.clock().Advance(75.4);
  timer.Stop();
  logs::FlushNodeLog(t.board(), false);
  EXPECT_THAT(t.NodeLog(), testing::Contains("Elapsed time:  1 minute(s)"));
}

}  // namespace
}  // namespace batch
