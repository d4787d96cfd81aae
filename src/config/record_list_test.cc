// The record-list reader: what is in force at each line, and every scan
// starting afresh.
#include "config/record_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_board.h"

namespace config {
namespace {

using ::testing::ElementsAre;

constexpr RecordListKeys kFiles{
    "files", "END_OF_FILES=", "FILES_SECURITY=", "FILES_PASSWORD=", "FILES_AREA="};

// "key value @level password/name" for each line the reader hands on.
std::vector<std::string> Scan(testing_support::TestBoard& t, int start_level) {
  std::vector<std::string> seen;
  ReadRecordList(t.board(), kFiles, start_level, [&](const ListLine& l) {
    seen.push_back(l.line.key + l.line.value + " @" + std::to_string(l.level) + " " + l.password +
                   "/" + l.name);
    return true;
  });
  return seen;
}

TEST(RecordList, ValuesInForceUntilTheirKeyComesAgain) {
  testing_support::TestBoard t;
  t.WriteFile("FILES.INI",
              "FILES_AREA=Open\r\n"
              "FILES_PATH=C:\\OPEN\r\n"
              "FILES_SECURITY=20.4\r\n"
              "FILES_PASSWORD=" +
                  std::string(30, 'p') +
                  "\r\n"
                  "FILES_AREA=Closed\r\n"
                  "FILES_PATH=C:\\SHUT\r\n"
                  "FILES_SECURITY=1000\r\n"
                  "FILES_PASSWORD=\r\n"
                  "FILES_PATH=C:\\ODD\r\n"
                  "END_OF_FILES=\r\n"
                  "FILES_AREA=After the end\r\n");
  const std::string p25(25, 'p');
  EXPECT_THAT(Scan(t, 5),
              ElementsAre("FILES_AREA=Open @5 /Open", "FILES_PATH=C:\\OPEN @5 /Open",
                          "FILES_SECURITY=20.4 @20 /Open",
                          "FILES_PASSWORD=" + std::string(30, 'p') + " @20 " + p25 + "/Open",
                          "FILES_AREA=Closed @20 " + p25 + "/Closed",
                          "FILES_PATH=C:\\SHUT @20 " + p25 + "/Closed",
                          "FILES_SECURITY=1000 @0 " + p25 + "/Closed",  // out of range: 0
                          "FILES_PASSWORD= @0 /Closed", "FILES_PATH=C:\\ODD @0 /Closed"));
}

TEST(RecordList, EachScanStartsWithNoPasswordAndNoName) {
  testing_support::TestBoard t;
  t.WriteFile("FILES.INI",
              "FILES_PATH=C:\\FIRST\r\n"
              "FILES_AREA=Guarded\r\n"
              "FILES_PASSWORD=secret\r\n"
              "FILES_PATH=C:\\GUARDED\r\n");
  for (int scan = 0; scan < 2; ++scan) {
    EXPECT_EQ(Scan(t, 0).front(), "FILES_PATH=C:\\FIRST @0 /") << "scan " << scan;
  }
}

}  // namespace
}  // namespace config
