// CALL.LOG: the count read at start-up and written after each answered call.
#include "modem/call_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "core/run_control.h"
#include "platform/file_lock.h"
#include "testing/test_board.h"

namespace modem {
namespace {

using ::testing::ElementsAre;
using testing_support::TestBoard;

TEST(CallLog, ReadThenCountOneCall) {
  TestBoard t;
  t.WriteFile("CALL.LOG", "41\r\n");
  CallLogFile(t.board(), CallLogMode::kRead);
  EXPECT_EQ(t.board().call.call_number, 41);
  EXPECT_EQ(t.board().call.stored_call_count, 41);
  CallLogFile(t.board(), CallLogMode::kCountCall);
  EXPECT_EQ(t.board().call.call_number, 42);
  EXPECT_EQ(t.ReadFile("CALL.LOG"), "42\r\n");
}

// The new count replaces the file whole: what held the old file (a link to it
// here, a run that died mid-write in life) still sees a complete count.
TEST(CallLog, TheCountIsWrittenBesideAndRenamedIntoPlace) {
  TestBoard t;
  t.WriteFile("CALL.LOG", "41\r\n");
  std::filesystem::create_hard_link(t.dir() / "CALL.LOG", t.dir() / "old.log");
  CallLogFile(t.board(), CallLogMode::kRead);
  CallLogFile(t.board(), CallLogMode::kCountCall);
  EXPECT_EQ(t.ReadFile("CALL.LOG"), "42\r\n");
  EXPECT_EQ(t.ReadFile("old.log"), "41\r\n");
  EXPECT_FALSE(t.Exists("call.new"));
}

TEST(CallLog, AMissingFileCountsFromTheStoredCount) {
  TestBoard t;
  CallLogFile(t.board(), CallLogMode::kRead);
  EXPECT_EQ(t.board().call.call_number, 0);
  EXPECT_FALSE(t.Exists("call.log"));  // reading makes no file
  CallLogFile(t.board(), CallLogMode::kCountCall);
  EXPECT_EQ(t.ReadFile("call.log"), "1\r\n");

  std::filesystem::remove(t.dir() / "call.log");
  t.board().call.stored_call_count = 7;
  CallLogFile(t.board(), CallLogMode::kRead);
  EXPECT_EQ(t.board().call.call_number, 7);
}

TEST(CallLog, AnEmptyFileIsInputPastEndOfFile) {
  TestBoard t;
  t.WriteFile("CALL.LOG", "");
  try {
    CallLogFile(t.board(), CallLogMode::kRead);
    ADD_FAILURE() << "an empty CALL.LOG was read";
  } catch (const core::BoardError& error) {
    EXPECT_EQ(error.number(), 62);
  }
}

// Another line counted calls since this run read the file: the call gets
// the number after theirs, not one that was given out already.
TEST(CallLog, TheCountIsTheFilesAsItIsNow) {
  TestBoard t("/RU /SH");
  t.WriteFile("CALL.LOG", "41\r\n");
  CallLogFile(t.board(), CallLogMode::kRead);
  t.WriteFile("CALL.LOG", "45\r\n");
  CallLogFile(t.board(), CallLogMode::kCountCall);
  EXPECT_EQ(t.board().call.call_number, 46);
  EXPECT_EQ(t.ReadFile("CALL.LOG"), "46\r\n");
  EXPECT_TRUE(t.Exists("call.lck"));  // stays, for the next count
}

// The lock of the count is held by another line for longer than a round:
// the call is answered uncounted, and nobody is asked anything.
TEST(CallLog, ALockNotHadInARoundLeavesTheFileAndAsksNothing) {
  TestBoard t("/RU /SH");
  t.WriteFile("CALL.LOG", "41\r\n");
  platform::LockFile other;
  ASSERT_EQ(other.Open(t.dir() / "call.lck"), 0);
  ASSERT_EQ(other.TryExclusive(), 0);
  CallLogFile(t.board(), CallLogMode::kRead);
  const double start = t.clock().Monotonic();
  EXPECT_EQ(t.RunStep([&] { CallLogFile(t.board(), CallLogMode::kCountCall); }), -1);
  EXPECT_GE(t.clock().Monotonic() - start, platform::LockRetry{}.give_up_after);
  EXPECT_FALSE(t.board().errors.file_ok);
  EXPECT_EQ(t.ReadFile("CALL.LOG"), "41\r\n");
  EXPECT_EQ(t.console().transcript(), "");
  EXPECT_THAT(t.NodeLog(), ElementsAre("CALL.LOG file locked:  retry aborted"));
}

// Lines counting calls at once (threads here, each with open files of its
// own, as separate runs have): every call gets a number of its own, and
// the file ends at the number of calls.
TEST(CallLog, LinesCountingAtOnceGiveEachCallItsOwnNumber) {
  TestBoard t("/RU /SH");
  platform::SystemClock clock;
  constexpr int kLines = 4, kCalls = 50;
  std::mutex mutex;
  std::vector<std::int32_t> numbers;
  std::vector<std::thread> lines;
  for (int line = 0; line < kLines; ++line) {
    lines.emplace_back([&] {
      const store::TextFiles files{t.board().os.files, clock, true, {}, {}, {}};
      for (int call = 0; call < kCalls; ++call) {
        std::int32_t count = 0;
        ASSERT_EQ(CountCall(files, count), 0);
        std::lock_guard<std::mutex> hold(mutex);
        numbers.push_back(count);
      }
    });
  }
  for (std::thread& line : lines) line.join();
  std::sort(numbers.begin(), numbers.end());
  std::vector<std::int32_t> expected(kLines * kCalls);
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<std::int32_t>(i + 1);
  EXPECT_EQ(numbers, expected);
  EXPECT_EQ(t.ReadFile("call.log"), std::to_string(kLines * kCalls) + "\r\n");
}

}  // namespace
}  // namespace modem
