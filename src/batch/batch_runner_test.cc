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
  EXPECT_EQ(t.RunStep([&] { result = RunBatch(t.board(), "FTX.BAT  D 2 C:\\FILES\\A;B.ZIP", true); }), -1);

  ASSERT_EQ(t.runner().calls.size(), 1u);
  const auto& call = t.runner().calls[0];
  EXPECT_TRUE(call.had_line);
  EXPECT_EQ(call.launch.program, "/bin/sh");
  EXPECT_THAT(call.launch.args,
              ElementsAre((t.dir() / "ftx.bat").string(), "D", "2", "C:\\FILES\\A;B.ZIP"));
  EXPECT_TRUE(result.ran);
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
  EXPECT_FALSE(result.ran);
  EXPECT_FALSE(result.failed);
}

TEST(RunBatch, AMissingBatchFileIsReportedNotRun) {
  TestBoard t;
  t.LogOnForTest(false);
  BatchResult result;
  t.RunStep([&] { result = RunBatch(t.board(), "FTX.BAT D 2 X.ZIP", true); });
  EXPECT_TRUE(t.runner().calls.empty());
  EXPECT_TRUE(result.failed);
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
