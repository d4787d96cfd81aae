// ONLINE.LOG between the lines of one board directory: its record layout,
// each run holding its own line, one user on one line at a time, the SysOp at
// a console, and the record a run left behind when it died.
#include "store/who_is_on.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "core/board.h"
#include "testing/test_board.h"

namespace store {
namespace {

using testing_support::TestBoard;

TEST(WhoIsOn, TheRecordLayout) {
  LineRecord record;
  record.line = 3;
  record.on = true;
  record.local = false;
  record.user_id = "JS1A2B3C";
  record.name = "John Smith";
  record.doing = "MESSAGES menu";
  record.since_date = "03-07-1994";
  record.since_time = "21:05:00";
  unsigned char bytes[kWhoIsOnRecordSize];
  EncodeLineRecord(record, bytes);
  const std::string text(reinterpret_cast<const char*>(bytes), sizeof bytes);
  EXPECT_EQ(text.substr(0, 6), std::string("\x03\x00\xff\xff\x00\x00", 6));
  EXPECT_EQ(text.substr(6, 8), "JS1A2B3C");
  EXPECT_EQ(text.substr(14, 51), "John Smith" + std::string(41, ' '));
  EXPECT_EQ(text.substr(65, 40), "MESSAGES menu" + std::string(27, ' '));
  EXPECT_EQ(text.substr(105, 18), "03-07-199421:05:00");
  EXPECT_EQ(text.substr(123), std::string(5, '\0'));
  const LineRecord back = DecodeLineRecord(bytes);
  EXPECT_EQ(back.line, 3);
  EXPECT_TRUE(back.on);
  EXPECT_FALSE(back.local);
  EXPECT_EQ(back.user_id, "JS1A2B3C");
  EXPECT_EQ(back.name, "John Smith");
  EXPECT_EQ(back.doing, "MESSAGES menu");
  EXPECT_EQ(back.since_date, "03-07-1994");
  EXPECT_EQ(back.since_time, "21:05:00");
}

// Line 1 is the TestBoard; the other lines are boards of their own on the
// same directory, each with its own open of ONLINE.LOG as a run has.
class SeveralLines : public ::testing::Test {
 protected:
  SeveralLines() : files_(t_.dir(), t_.dir()) { Take(t_.board(), 1); }

  core::Board& Line(int number) {
    auto board = std::make_unique<core::Board>(
        core::Platform{t_.console(), t_.clock(), t_.port(), t_.printer(), files_, t_.runner()});
    Take(*board, number);
    others_.push_back(std::move(board));
    return *others_.back();
  }

  static void Take(core::Board& board, int number) {
    board.line.number = number;
    board.line.several = true;
  }

  static void LogOn(core::Board& board, const char* user_id, bool local) {
    board.call.local_mode = local;
    board.call.remote = !local;
    board.call.first_name = "John";
    board.call.last_name = "Smith";
    board.call.user.user_id = user_id;
  }

  TestBoard t_;
  platform::FileSystem files_;
  std::vector<std::unique_ptr<core::Board>> others_;
};

TEST_F(SeveralLines, EachRunHoldsItsLineAndSeesTheOthers) {
  ASSERT_EQ(OpenWhoIsOn(t_.board()), 0);
  core::Board& two = Line(2);
  ASSERT_EQ(OpenWhoIsOn(two), 0);
  EXPECT_EQ(OpenWhoIsOn(Line(2)), kLineTaken);  // a second run for line 2

  LogOn(two, "JS000001", false);
  SetDoing(two, "Logging in");
  ASSERT_EQ(ClaimCaller(two), 0);
  SetDoing(two, "FILES menu");

  const std::vector<LineRecord> seen = ReadWhoIsOn(t_.board());
  ASSERT_EQ(seen.size(), 16u);
  EXPECT_TRUE(seen[0].running);
  EXPECT_FALSE(seen[0].on);
  EXPECT_EQ(seen[0].doing, "Waiting for a call");
  EXPECT_TRUE(seen[1].running);
  EXPECT_TRUE(seen[1].on);
  EXPECT_EQ(seen[1].name, "John Smith");
  EXPECT_EQ(seen[1].doing, "FILES menu");
  EXPECT_EQ(seen[1].since_date, t_.board().Today());
  EXPECT_FALSE(seen[2].running);

  CloseWhoIsOn(two);
  const LineRecord after = ReadWhoIsOn(t_.board())[1];
  EXPECT_FALSE(after.running);
  EXPECT_FALSE(after.on);
  EXPECT_EQ(OpenWhoIsOn(Line(2)), 0);  // the line is free for the next run
}

TEST_F(SeveralLines, OneUserIsOnOneLineAtATimeButTheConsoleIsTheSysOps) {
  ASSERT_EQ(OpenWhoIsOn(t_.board()), 0);
  LogOn(t_.board(), "JS000001", false);
  ASSERT_EQ(ClaimCaller(t_.board()), 0);

  struct Case {
    const char* user_id;
    bool local;
    int refused_for;  // the line he is on already, 0 admitted
  } cases[] = {{"JS000001", false, 1}, {"JS000001", true, 0}, {"JS000002", false, 0}};
  int number = 2;
  for (const Case& c : cases) {
    core::Board& other = Line(number++);
    ASSERT_EQ(OpenWhoIsOn(other), 0);
    LogOn(other, c.user_id, c.local);
    EXPECT_EQ(ClaimCaller(other), c.refused_for) << c.user_id << " local " << c.local;
    EXPECT_EQ(ReadWhoIsOn(other)[other.line.number - 1].on, c.refused_for == 0);
  }
  // Line 1's caller is gone; the SysOp at line 3's console under the same
  // user still keeps a caller of that user out.
  CloseWhoIsOn(t_.board());
  core::Board& late = Line(9);
  ASSERT_EQ(OpenWhoIsOn(late), 0);
  LogOn(late, "JS000001", false);
  EXPECT_EQ(ClaimCaller(late), 3);
}

// A run that died keeps no lock: its record, as it left it, names nobody.
TEST_F(SeveralLines, ARecordARunLeftWhenItDiedCountsAsNobody) {
  ASSERT_EQ(OpenWhoIsOn(t_.board()), 0);
  core::Board& two = Line(2);
  ASSERT_EQ(OpenWhoIsOn(two), 0);
  LogOn(two, "JS000001", false);
  ASSERT_EQ(ClaimCaller(two), 0);
  two.line.roster.Close();  // what the kernel does to a killed run's files
  two.line.alive.Release();

  const LineRecord left = ReadWhoIsOn(t_.board())[1];
  EXPECT_FALSE(left.running);
  EXPECT_FALSE(left.on);
  LogOn(t_.board(), "JS000001", false);
  EXPECT_EQ(ClaimCaller(t_.board()), 0);
}

TEST(WhoIsOn, ABoardOfOneLineKeepsNoFile) {
  TestBoard t;
  EXPECT_EQ(OpenWhoIsOn(t.board()), 0);
  SetDoing(t.board(), "MAIN menu");
  EXPECT_EQ(ClaimCaller(t.board()), 0);
  EXPECT_TRUE(ReadWhoIsOn(t.board()).empty());
  CloseWhoIsOn(t.board());
  EXPECT_FALSE(t.Exists("online.log"));
}

}  // namespace
}  // namespace store
