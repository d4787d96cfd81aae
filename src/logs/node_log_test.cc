// The NODE.LOG writer byte for byte: records, stamps, the buffer and its
// flushes, /NO and /LP, lines handed in during a flush, the 32,767-record
// limit and a NODE.LOG that cannot be written.
#include "logs/node_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "testing/test_board.h"

namespace logs {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing_support::TestBoard;
using namespace std::string_literals;

std::string Padded(const std::string& text) {
  std::string record = text.substr(0, kNodeLogRecordSize);
  record.resize(kNodeLogRecordSize, ' ');
  return record;
}

TEST(NodeLog, RecordsArePaddedOrCutTo80Bytes) {
  TestBoard t;
  const std::string exact(80, 'e');
  const std::string longer = std::string(80, 'l') + "CUT";
  WriteNodeLog(t.board(), "Run started");
  WriteNodeLog(t.board(), exact);
  WriteNodeLog(t.board(), longer);
  WriteNodeLog(t.board(), "");
  EXPECT_EQ(t.ReadFile("node.log"),
            Padded("Run started") + exact + std::string(80, 'l') + Padded(""));
}

TEST(NodeLog, APartialRecordIsOverwritten) {
  TestBoard t;
  t.WriteFile("NODE.LOG", Padded("first") + "damaged tail");
  WriteNodeLog(t.board(), "second");
  EXPECT_EQ(t.ReadFile("NODE.LOG"), Padded("first") + Padded("second"));
}

TEST(NodeLog, StampsTable) {
  struct Case {
    const char* line;
    const char* stored;
  };
  const Case cases[] = {
      {"Logged off~ndc", "Logged off on March 7, 1994 at 9:05 p.m."},
      {"Opening DOOR~ndd", "Opening DOOR on 03-07-1994 at 21:05:33"},
      {"Paged SysOp~NDC", "Paged SysOp"},    // the code is compared exactly
      {"Paged SysOp~b~ndc", "Paged SysOp"},  // "b~ndc" is one code, and no stamp code
      {"Plain line~n", "Plain line"},
      {"~ndc", " on March 7, 1994 at 9:05 p.m."},
  };
  for (const Case& c : cases) {
    TestBoard t;
    t.clock().Set("03-07-1994", "21:05:33");
    WriteNodeLog(t.board(), c.line);
    EXPECT_THAT(t.NodeLog(), ElementsAre(c.stored)) << c.line;
  }
}

TEST(NodeLog, ALongLineLosesItsStamp) {
  TestBoard t;
  t.clock().Set("03-07-1994", "00:30:00");
  WriteNodeLog(t.board(), std::string(70, 'x') + "~ndc");
  EXPECT_EQ(t.ReadFile("node.log"), std::string(70, 'x') + " on March ");
}

TEST(NodeLogBuffer, OneLineBufferGivesFourRecordsPerEvent) {
  TestBoard t;
  t.board().node_log.capacity = 1;
  WriteNodeLog(t.board(), "first event");
  EXPECT_FALSE(t.Exists("node.log"));  // held in memory
  WriteNodeLog(t.board(), "second event");
  WriteNodeLog(t.board(), "third event");
  EXPECT_THAT(t.NodeLog(),
              ElementsAre("first event", "Flushed NODE.LOG buffer", "1 line(s) flushed",
                          "Re-enabled NODE.LOG buffer", "second event", "Flushed NODE.LOG buffer",
                          "1 line(s) flushed", "Re-enabled NODE.LOG buffer"));
  EXPECT_EQ(t.console().transcript(),
            "\nFlushing NODE.LOG buffer...\n\nFlushing NODE.LOG buffer...\n");
  EXPECT_THAT(t.board().node_log.pending, ElementsAre("third event"));
}

TEST(NodeLogBuffer, FinalFlushAtTheEndOfTheRun) {
  TestBoard t;
  t.board().node_log.capacity = 10;
  t.clock().Set("03-07-1994", "10:00:00");
  WriteNodeLog(t.board(), "Logged off~ndd");
  t.clock().Set("03-07-1994", "10:05:00");
  FlushNodeLog(t.board(), true);
  WriteNodeLog(t.board(), "Run completed~ndd");
  FlushNodeLog(t.board(), true);  // buffering is off now: nothing more happens
  EXPECT_THAT(t.NodeLog(),
              ElementsAre("Logged off on 03-07-1994 at 10:00:00",  // the time it was handed in
                          "Flushed NODE.LOG buffer", "1 line(s) flushed",
                          "Run completed on 03-07-1994 at 10:05:00"));
}

TEST(NodeLogBuffer, EmptyFlushesStillReport) {
  TestBoard t;
  t.board().node_log.capacity = 5;
  FlushNodeLog(t.board(), false);
  FlushNodeLog(t.board(), false);
  EXPECT_THAT(t.NodeLog(), ElementsAre("Flushed NODE.LOG buffer", "0 line(s) flushed",
                                       "Re-enabled NODE.LOG buffer", "Flushed NODE.LOG buffer",
                                       "0 line(s) flushed", "Re-enabled NODE.LOG buffer"));
}

TEST(NodeLogBuffer, ADotForEvery25thLineOnTheSharedCounter) {
  TestBoard t;
  t.board().node_log.capacity = 100;
  t.board().node_log.dot_counter = 20;  // group scrolling counted some already
  for (int i = 1; i <= 60; ++i) WriteNodeLog(t.board(), "line " + std::to_string(i));
  FlushNodeLog(t.board(), false);
  // Lines 5, 30 and 55 of the flush bring the counter to a multiple of 25.
  EXPECT_EQ(t.console().transcript(), "\nFlushing NODE.LOG buffer......\n");
  EXPECT_EQ(t.NodeLog().size(), 63u);
  EXPECT_EQ(t.NodeLog()[61], "60 line(s) flushed");
}

TEST(NodeLogSwitches, NoLogWritesNothingAtAll) {
  TestBoard t("/RU /NO");
  t.board().node_log.capacity = 1;
  WriteNodeLog(t.board(), "one");
  WriteNodeLog(t.board(), "two~ndc");
  FlushNodeLog(t.board(), true);
  EXPECT_FALSE(t.Exists("node.log"));
  EXPECT_EQ(t.console().transcript(), "");
}

TEST(NodeLogSwitches, PrinterTakesEveryLineInstead) {
  TestBoard t("/RU /LP");
  WriteNodeLog(t.board(), "direct");
  t.board().node_log.capacity = 1;
  WriteNodeLog(t.board(), "buffered");
  WriteNodeLog(t.board(), "next");
  EXPECT_FALSE(t.Exists("node.log"));
  EXPECT_THAT(t.printer().lines, ElementsAre("direct", "buffered", "Flushed NODE.LOG buffer",
                                             "1 line(s) flushed", "Re-enabled NODE.LOG buffer"));
}

TEST(NodeLogBuffer, ALineHandedInDuringAFlushIsStoredOnceAfterIt) {
  TestBoard t;
  t.LogOnForTest(false);  // a caller on line: the flush messages go out on the port
  t.board().call.port_open = true;
  int handler_lines = 0;
  // An event handler that logs whenever a line end goes out to the caller.
  t.port().modem = [&](const std::string&) {
    WriteNodeLog(t.board(), "handler line " + std::to_string(++handler_lines));
    return std::string();
  };
  t.board().node_log.capacity = 3;
  WriteNodeLog(t.board(), "pending");
  FlushNodeLog(t.board(), false);
  ASSERT_EQ(handler_lines, 2);  // one during the flush, one after its last line end
  EXPECT_THAT(t.NodeLog(), ElementsAre("pending", "Flushed NODE.LOG buffer", "1 line(s) flushed",
                                       "Re-enabled NODE.LOG buffer"));
  EXPECT_THAT(t.board().node_log.pending, ElementsAre("handler line 1", "handler line 2"));
  FlushNodeLog(t.board(), true);
  t.port().modem = nullptr;
  std::vector<std::string> log = t.NodeLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "handler line 1"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "handler line 2"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "pending"), 1);
}

TEST(NodeLogLimit, AFullLogIsSetAsideAndANewOneBegun) {
  TestBoard t;
  t.WriteFile("NODE.LOG", "");
  std::filesystem::resize_file(t.dir() / "NODE.LOG", std::uintmax_t{kNodeLogMaxRecords} * 80);
  t.WriteFile("node.001", "an older log");  // never overwritten
  WriteNodeLog(t.board(), "the next line");
  EXPECT_EQ(t.ReadFile("node.001"), "an older log");
  EXPECT_EQ(std::filesystem::file_size(t.dir() / "node.002"),
            std::uintmax_t{kNodeLogMaxRecords} * 80);
  EXPECT_THAT(t.NodeLog(),
              ElementsAre("NODE.LOG full - earlier records saved in NODE.002", "the next line"));
}

// A line of several keeps its NODE.LOG, and the full ones it sets aside, in
// its own folder; the board directory's NODE.LOG is line 1's.
TEST(NodeLogLimit, ALinesOwnLogAndItsFullOnesStayInItsFolder) {
  TestBoard t;
  t.board().node_log.file_name = "line2\\node.log";
  t.WriteFile("NODE.LOG", Padded("line 1's"));
  t.WriteFile("NODE.001", "line 1's older log");
  t.WriteFile("LINE2/NODE.LOG", "");
  std::filesystem::resize_file(t.dir() / "LINE2/NODE.LOG", std::uintmax_t{kNodeLogMaxRecords} * 80);
  WriteNodeLog(t.board(), "the next line");
  EXPECT_EQ(t.ReadFile("NODE.LOG"), Padded("line 1's"));
  EXPECT_EQ(t.ReadFile("NODE.001"), "line 1's older log");
  EXPECT_EQ(std::filesystem::file_size(t.dir() / "LINE2/node.001"),
            std::uintmax_t{kNodeLogMaxRecords} * 80);
  EXPECT_EQ(t.ReadFile("LINE2/NODE.LOG"),
            Padded("NODE.LOG full - earlier records saved in NODE.001") + Padded("the next line"));
}

TEST(NodeLogLimit, NoFreeNameKeepsTheLinesUntilThereIsRoom) {
  TestBoard t;
  t.WriteFile("NODE.LOG", "");
  std::filesystem::resize_file(t.dir() / "NODE.LOG", std::uintmax_t{kNodeLogMaxRecords} * 80);
  for (int n = 1; n <= 999; ++n) {
    std::string name = std::to_string(n);
    t.WriteFile("node." + std::string(3 - name.size(), '0') + name, "");
  }
  WriteNodeLog(t.board(), "kept 1");
  WriteNodeLog(t.board(), "kept 2");
  EXPECT_EQ(std::filesystem::file_size(t.dir() / "NODE.LOG"),
            std::uintmax_t{kNodeLogMaxRecords} * 80);  // untouched
  const std::string shown = t.console().transcript();
  EXPECT_THAT(shown, HasSubstr("ERROR:  NODE.LOG full - NODE.001 to NODE.999 all in use"));
  EXPECT_EQ(shown.find("ERROR:"), shown.rfind("ERROR:"));  // told once

  std::filesystem::remove(t.dir() / "node.500");
  WriteNodeLog(t.board(), "kept 3");
  EXPECT_THAT(
      t.NodeLog(),
      ElementsAre("NODE.LOG full - earlier records saved in NODE.500", "kept 1",
                  "ERROR:  NODE.LOG full - NODE.001 to NODE.999 all in use", "kept 2", "kept 3"));
}

TEST(NodeLogLimit, AnUnwritableLogKeepsTheLinesAndSaysSoOnce) {
  TestBoard t;
  std::filesystem::create_directory(t.dir() / "NODE.LOG");  // cannot be opened as a file
  WriteNodeLog(t.board(), "one");
  WriteNodeLog(t.board(), "two");
  const std::string shown = t.console().transcript();
  EXPECT_THAT(shown, HasSubstr("ERROR:  NODE.LOG not written - Path/File access error"));
  EXPECT_EQ(shown.find("ERROR:"), shown.rfind("ERROR:"));
  std::filesystem::remove(t.dir() / "NODE.LOG");
  WriteNodeLog(t.board(), "three");
  EXPECT_THAT(
      t.NodeLog(),
      ElementsAre("one", "ERROR:  NODE.LOG not written - Path/File access error", "two", "three"));
  EXPECT_THAT(t.board().node_log.unwritten, IsEmpty());
}

// Every line that the records of the file hold, right-trimmed, with how
// often each is there.
std::map<std::string, int> RecordCounts(const std::filesystem::path& file) {
  std::map<std::string, int> counts;
  std::ifstream in(file, std::ios::binary);
  std::string record(kNodeLogRecordSize, ' ');
  while (in.read(record.data(), kNodeLogRecordSize)) {
    const std::size_t end = record.find_last_not_of(" \0"s);
    if (end != std::string::npos) ++counts[record.substr(0, end + 1)];
  }
  return counts;
}

// Lines of one board directory writing at once (threads here, each with
// open files and a state of its own, as separate runs have): each store is
// one section under the lock of the file's end, so no line is lost or
// written twice, also when the file fills up meanwhile and one of them sets
// it aside while the others wait on the old file's lock.
TEST(NodeLogLines, WritersAtOnceLoseNothingAlsoAcrossAFullFile) {
  for (const bool full_midway : {false, true}) {
    SCOPED_TRACE(full_midway ? "the file fills up midway" : "plain appends");
    TestBoard t("/RU /SH");
    constexpr int kWriters = 4, kLines = 100;
    if (full_midway) {
      t.WriteFile("NODE.LOG", "");
      std::filesystem::resize_file(t.dir() / "NODE.LOG",
                                   std::uintmax_t{kNodeLogMaxRecords - kLines} * 80);
    }
    platform::SystemClock clock;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&t, &clock, w] {
        core::NodeLogState state;
        NodeLogWriter writer(NodeLogContext{t.board().os.files, clock, t.printer(), nullptr, state,
                                            false, false, false, true});
        for (int i = 0; i < kLines; ++i) {
          writer.Write("writer " + std::to_string(w) + " line " + std::to_string(i));
        }
        EXPECT_THAT(state.unwritten, IsEmpty());
      });
    }
    for (std::thread& writer : writers) writer.join();
    std::map<std::string, int> counts =
        RecordCounts(t.dir() / (full_midway ? "NODE.LOG" : "node.log"));
    if (full_midway) {
      for (const auto& [line, n] : RecordCounts(t.dir() / "node.001")) counts[line] += n;
      EXPECT_EQ(counts["NODE.LOG full - earlier records saved in NODE.001"], 1);
      EXPECT_EQ(std::filesystem::file_size(t.dir() / "node.001"),
                std::uintmax_t{kNodeLogMaxRecords} * 80);
      EXPECT_FALSE(t.Exists("node.002"));
    }
    for (int w = 0; w < kWriters; ++w) {
      for (int i = 0; i < kLines; ++i) {
        const std::string line = "writer " + std::to_string(w) + " line " + std::to_string(i);
        EXPECT_EQ(counts[line], 1) << line;
      }
    }
  }
}

}  // namespace
}  // namespace logs
