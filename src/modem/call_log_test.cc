// CALL.LOG: the count read at start-up and written after each answered call.
#include "modem/call_log.h"

#include <gtest/gtest.h>

#include "core/run_control.h"
#include "testing/test_board.h"

namespace modem {
namespace {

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

}  // namespace
}  // namespace modem
