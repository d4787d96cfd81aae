// The SysOp's LOG menu in-process: listing NODE.LOG both ways with the More
// prompt, an absent log, and deleting it.
#include "session/log_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "logs/node_log.h"
#include "testing/test_board.h"

namespace session {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

constexpr const char* kLogPrompt = "Backwards (CR), Forwards, Delete, Quit (ESC)\n: ";
constexpr const char* kMore = "More (CR), Nonstop (SPACE), Abort (ESC)";

std::string Records(int count) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) {
    std::string record = "record " + std::to_string(n);
    record.resize(logs::kNodeLogRecordSize, ' ');
    bytes += record;
  }
  return bytes;
}

TEST(LogMenu, ListsBackwardsThenForwards) {
  TestBoard t;
  t.LogOnForTest();
  t.WriteFile("NODE.LOG", Records(3));
  t.dialogue()
      .Expect(kLogPrompt)
      .Type("\r")
      .Expect(kLogPrompt)
      .Type("f\r")
      .Expect(kLogPrompt)
      .Type("\x1b");
  EXPECT_EQ(t.RunStep([&] { LogMenu(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  const std::string shown = t.console().transcript();
  const std::size_t backwards = shown.find("\nrecord 3\nrecord 2\nrecord 1\n");
  const std::size_t forwards =
      shown.find("\nrecord 1\nrecord 2\nrecord 3\nDisplayed NODE.LOG\n\nLOG\n");
  ASSERT_NE(backwards, std::string::npos) << shown;
  ASSERT_NE(forwards, std::string::npos) << shown;
  EXPECT_LT(backwards, forwards);
  EXPECT_THAT(t.NodeLog(), ElementsAre("record 1", "record 2", "record 3", "Displayed NODE.LOG",
                                       "Displayed NODE.LOG"));
}

// On a line of several the LOG menu lists and deletes that line's NODE.LOG,
// and leaves the other lines' alone.
TEST(LogMenu, ShowsAndDeletesThisLinesLog) {
  TestBoard t;
  t.LogOnForTest();
  t.board().call.user.security_level = 999;
  t.board().node_log.file_name = "line3\\node.log";
  t.WriteFile("NODE.LOG", Records(2));
  t.WriteFile("LINE3/NODE.LOG", Records(1));
  t.dialogue().Expect(kLogPrompt).Type("f\r").Expect(kLogPrompt).Type("d\r");
  t.dialogue().Expect("Delete NODE.LOG (y/N)?  ").Type("y\r").Expect(kLogPrompt).Type("\x1b");
  EXPECT_EQ(t.RunStep([&] { LogMenu(t.board()); }), -1);
  const std::string shown = t.console().transcript();
  EXPECT_THAT(shown, HasSubstr("\n\nrecord 1\n\nLOG\n"));
  EXPECT_THAT(shown, Not(HasSubstr("record 2")));
  EXPECT_EQ(t.ReadFile("LINE3/NODE.LOG"), std::string("NODE.LOG deleted").append(64, ' '));
  EXPECT_EQ(t.ReadFile("NODE.LOG"), Records(2));
}

// A remote SysOp reads what callers typed: their control codes reach his
// line as visible text, never as codes for his terminal.
TEST(LogMenu, CallersControlCodesAreShownAsText) {
  TestBoard t;
  t.LogOnForTest(false);
  t.port().carrier = true;
  std::string record =
      "Caller: Eve\x0e\x05 \x9b"
      "2J\x9d"
      "0;x\x07\x1b[31m from \x81rich";
  record.resize(logs::kNodeLogRecordSize, ' ');
  t.WriteFile("NODE.LOG", record);
  t.dialogue().Expect(kLogPrompt).Type("\r").Expect(kLogPrompt).Type("\x1b");
  EXPECT_EQ(t.RunStep([&] { LogMenu(t.board()); }), -1);
  const std::string sent = t.port().sent();
  EXPECT_THAT(sent, HasSubstr("Caller: Eve^N^E M-^[2JM-^]0;x^G^[[31m from M-^Arich\r\n"));
  for (const char code : {'\x0e', '\x05', '\x9b', '\x9d', '\x07', '\x1b', '\x81'}) {
    EXPECT_EQ(sent.find(code), std::string::npos) << int(code);
  }
}

TEST(LogMenu, TheLastRecordCountsAsFiveLines) {
  struct Case {
    int records;
    bool more;
  };
  // Screen length 10: four records and a last one counting five make nine.
  for (const Case c : {Case{5, false}, Case{6, true}}) {
    TestBoard t;
    t.LogOnForTest();
    t.board().call.user.screen_length = 10;
    t.WriteFile("NODE.LOG", Records(c.records));
    if (c.more) t.dialogue().Expect(kMore).Type("\r");
    EXPECT_EQ(t.RunStep([&] { ShowNodeLog(t.board(), "f"); }), -1);
    EXPECT_EQ(t.console().transcript().find(kMore) != std::string::npos, c.more) << c.records;
    EXPECT_TRUE(t.dialogue().done());
  }
}

TEST(LogMenu, AbortAtTheMorePromptStopsTheListing) {
  TestBoard t;
  t.LogOnForTest();
  t.board().call.user.screen_length = 10;
  t.WriteFile("NODE.LOG", Records(30));
  t.dialogue().Expect(kMore).Type("a");
  EXPECT_EQ(t.RunStep([&] { ShowNodeLog(t.board(), "b"); }), -1);
  const std::string shown = t.console().transcript();
  EXPECT_THAT(shown, HasSubstr("record 30\n"));
  EXPECT_THAT(shown, HasSubstr("record 21\n"));
  EXPECT_THAT(shown, Not(HasSubstr("record 20\n")));
  EXPECT_EQ(t.NodeLog().back(), "Displayed NODE.LOG");
}

TEST(LogMenu, AnAbsentLogShowsOnlyTheEmptyLine) {
  for (const char* tail : {"/RU", "/RU /NO"}) {
    TestBoard t(tail);
    t.LogOnForTest();
    EXPECT_EQ(t.RunStep([&] { ShowNodeLog(t.board(), "b"); }), -1);
    EXPECT_EQ(t.console().transcript(), "\n") << tail;
    ASSERT_TRUE(t.Exists("node.log")) << tail;  // left behind, empty
    if (std::string(tail) == "/RU") {
      EXPECT_THAT(t.NodeLog(), ElementsAre("Displayed NODE.LOG"));
    } else {
      EXPECT_EQ(std::filesystem::file_size(t.dir() / "node.log"), 0u);
    }
  }
}

TEST(LogMenu, DeleteTable) {
  struct Case {
    int security;
    bool exists;
    const char* answer;  // empty: no question is asked
    const char* shown;
    std::vector<std::string> log_after;
  };
  const std::vector<Case> cases = {
      {998,
       true,
       "",
       "Only the SysOp can delete the NODE.LOG",
       {"record 1", "Only the SysOp can delete the NODE.LOG"}},
      {999, true, "n\r", "Delete NODE.LOG (y/N)?  ", {"record 1"}},
      {999, true, "y\r", "NODE.LOG deleted", {"NODE.LOG deleted"}},
      {999, false, "Y\r", "NODE.LOG deleted", {"NODE.LOG deleted"}},
  };
  for (const Case& c : cases) {
    TestBoard t;
    t.LogOnForTest();
    t.board().call.user.security_level = static_cast<std::int16_t>(c.security);
    if (c.exists) t.WriteFile("NODE.LOG", Records(1));
    if (*c.answer != '\0') t.dialogue().Expect("Delete NODE.LOG (y/N)?  ").Type(c.answer);
    EXPECT_EQ(t.RunStep([&] { DeleteNodeLog(t.board()); }), -1);
    EXPECT_TRUE(t.dialogue().done());
    EXPECT_THAT(t.console().transcript(), HasSubstr(c.shown)) << c.security << c.answer;
    EXPECT_EQ(t.NodeLog(), c.log_after) << c.security << c.answer;
  }
}

TEST(LogMenu, FlushesTheBufferOnEntryAndAfterADelete) {
  TestBoard t;
  t.LogOnForTest();
  t.board().call.user.security_level = 999;
  t.board().node_log.capacity = 5;
  logs::WriteNodeLog(t.board(), "held line");
  t.dialogue()
      .Expect(kLogPrompt)
      .Do([&] {
        EXPECT_THAT(t.NodeLog(), ElementsAre("held line", "Flushed NODE.LOG buffer",
                                             "1 line(s) flushed", "Re-enabled NODE.LOG buffer"));
      })
      .Type("d\r")
      .Expect("Delete NODE.LOG (y/N)?  ")
      .Type("y\r")
      .Expect(kLogPrompt)
      .Type("q\r");
  EXPECT_EQ(t.RunStep([&] { LogMenu(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_THAT(t.NodeLog(), ElementsAre("NODE.LOG deleted", "Flushed NODE.LOG buffer",
                                       "1 line(s) flushed", "Re-enabled NODE.LOG buffer"));
}

}  // namespace
}  // namespace session
