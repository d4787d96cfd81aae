// The INI line syntax, the trace text of password lines, and the record-list
// reader with its fall-back to VEKO.INI.
#include "config/ini_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_board.h"

namespace config {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing_support::TestBoard;

TEST(IniLine, SyntaxTable) {
  struct Case {
    const char* line;
    bool comment;
    const char* key;
    const char* value;
    double number;
  };
  const Case cases[] = {
      {"COM_PORT=2", false, "COM_PORT=", "2", 2},
      {"com_port=2", false, "COM_PORT=", "2", 2},     // keys are case-blind
      {"COM_PORT = 2", false, "COM_PORT =", "2", 2},  // blanks belong to the key
      {"  SYSOP=  Jane Doe  ", false, "  SYSOP=", "Jane Doe", 0},
      {"MODEM_INI=atz~x", true, "", "", 0},  // a tilde anywhere: a comment
      {"~ settings", true, "", "", 0},
      {"no equals sign", false, "", "", 0},
      {"MESSAGE_LINES=40.6", false, "MESSAGE_LINES=", "40.6", 40.6},
      {"MESSAGE_LINES=forty", false, "MESSAGE_LINES=", "forty", 0},
      {"A=B=C", false, "A=", "B=C", 0},
      {"EMPTY=", false, "EMPTY=", "", 0},
  };
  for (const Case& c : cases) {
    const IniLine line = ParseIniLine(c.line);
    EXPECT_EQ(line.comment, c.comment) << c.line;
    EXPECT_EQ(line.key, c.key) << c.line;
    EXPECT_EQ(line.value, c.value) << c.line;
    EXPECT_DOUBLE_EQ(line.number, c.number) << c.line;
  }
}

TEST(IniLine, PasswordLinesAreTracedWithoutTheirValue) {
  EXPECT_EQ(TraceText("SYSOP_DOS_PASSWORD=opensesame"), "SYSOP_DOS_PASSWORD=");
  EXPECT_EQ(TraceText("group_password=letmein"), "group_password=");
  EXPECT_EQ(TraceText("DOORS_PASSWORD= x = y"), "DOORS_PASSWORD=");
  EXPECT_EQ(TraceText("PASSWORD_HINT=pet"), "PASSWORD_HINT=pet");
  EXPECT_EQ(TraceText("SYSOP=Jane"), "SYSOP=Jane");
  EXPECT_EQ(TraceText("no key here"), "no key here");
}

// Collects key=value of every line the reader hands over.
std::vector<std::string> ReadList(TestBoard& t, const char* base, const char* terminator,
                                  bool* found = nullptr) {
  std::vector<std::string> seen;
  const bool ok = ReadIniList(t.board(), base, terminator, [&](const IniLine& line) {
    seen.push_back(line.key + line.value);
    return true;
  });
  if (found != nullptr) *found = ok;
  return seen;
}

TEST(IniList, ReadsTheListFileUpToItsTerminator) {
  TestBoard t("/RU /DE");
  t.WriteFile("Group.Ini",
              "GROUP_NAME=main\r\n~ a remark\r\nGROUP_PASSWORD=secret\r\nGROUP_NAME=chat\r\n"
              "END_OF_GROUPS=\r\nGROUP_NAME=after\r\n");
  t.WriteFile("VEKO.INI", "GROUP_NAME=from veko\r\n");
  EXPECT_THAT(ReadList(t, "group", "END_OF_GROUPS="),
              ElementsAre("GROUP_NAME=main", "GROUP_PASSWORD=secret", "GROUP_NAME=chat"));
  const std::vector<std::string> log = t.NodeLog();
  EXPECT_THAT(log, ElementsAre("DEBUG:  Opened GROUP.INI", "DEBUG:  GROUP_NAME=main",
                               "DEBUG:  GROUP_PASSWORD=", "DEBUG:  GROUP_NAME=chat",
                               "DEBUG:  END_OF_GROUPS="));
}

TEST(IniList, FallsBackToVekoIni) {
  TestBoard t("/RU /DE");
  t.WriteFile("VEKO.INI",
              "COM_PORT=0\r\nFILES_NAME=uploads\r\nFILES_PASSWORD=hidden\r\nEND_OF_FILES=\r\n"
              "FILES_NAME=never\r\n");
  EXPECT_THAT(ReadList(t, "files", "END_OF_FILES"),
              ElementsAre("COM_PORT=0", "FILES_NAME=uploads", "FILES_PASSWORD=hidden"));
  const std::vector<std::string> log = t.NodeLog();
  EXPECT_THAT(log, Contains("DEBUG:  Opened VEKO.INI for FILES info"));
  for (const std::string& record : log) EXPECT_THAT(record, Not(HasSubstr("hidden")));
}

TEST(IniList, NeitherFileGivesNoRecords) {
  TestBoard t;
  bool found = true;
  EXPECT_THAT(ReadList(t, "doors", "END_OF_DOORS=", &found), IsEmpty());
  EXPECT_FALSE(found);
  EXPECT_THAT(t.NodeLog(), IsEmpty());  // nothing reported, and no trace without /DE
}

TEST(IniList, TheCallbackMayStopEarly) {
  TestBoard t;
  t.WriteFile("protocol.ini", "PROTOCOL_NAME=Zmodem\r\nPROTOCOL_NAME=Xmodem\r\n");
  int calls = 0;
  ReadIniList(t.board(), "protocol", "END_OF_PROTOCOLS=", [&](const IniLine&) {
    ++calls;
    return false;
  });
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace config
