// The caller's access: the password gate with its three strikes, and the
// level tests with and without /MA.
#include "rights/access.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "testing/test_board.h"

namespace rights {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

TEST(PasswordGate, ThreeStrikesAndTheCountResets) {
  TestBoard t;
  t.LogOnForTest();
  int failures = 0;
  t.console().Type("wrong\r");
  t.RunStep([&] {
    PasswordGate(t.board(), "group_password", "Secret group", "group", "open", failures);
  });
  EXPECT_EQ(failures, 1);
  EXPECT_THAT(t.console().transcript(), HasSubstr("*** This GROUP is PASSWORD PROTECTED ***"));
  EXPECT_THAT(t.console().transcript(), HasSubstr("Please enter GROUP password:  ***** \n"));
  EXPECT_THAT(t.console().transcript(), HasSubstr("Password [ ***** ] INCORRECT!"));
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("wrong")));
  EXPECT_THAT(t.NodeLog(), Contains("Requested GROUP_PASSWORD for access to:"));
  EXPECT_THAT(t.NodeLog(), Contains("[ Secret group ]"));
  for (const std::string& line : t.NodeLog()) EXPECT_THAT(line, Not(HasSubstr("wrong")));

  t.console().Type("OPEN\r");
  t.RunStep([&] {
    PasswordGate(t.board(), "group_password", "Secret group", "group", "open", failures);
  });
  EXPECT_EQ(failures, 0);
  EXPECT_THAT(t.NodeLog(), Contains("Password CORRECT!"));

  t.console().Type("a\rb\rc\r");
  int code = -1;
  for (int i = 0; i < 3 && code == -1; ++i) {
    code = t.RunStep(
        [&] { PasswordGate(t.board(), "doors_password", "Door", "door", "open", failures); });
  }
  EXPECT_EQ(code, 0);
  EXPECT_THAT(t.console().transcript(), HasSubstr("SECURITY VIOLATION"));
}

TEST(Levels, PlainAndMenuTests) {
  TestBoard t;
  t.board().call.user.security_level = 50;
  EXPECT_TRUE(HasLevel(t.board(), LevelTest::kMenu, 10));
  EXPECT_FALSE(HasLevel(t.board(), LevelTest::kPlain, 51));
  TestBoard ma("/RU /MA");
  ma.board().call.user.security_level = 50;
  EXPECT_FALSE(HasLevel(ma.board(), LevelTest::kMenu, 10));
  EXPECT_TRUE(HasLevel(ma.board(), LevelTest::kMenu, 50));
  EXPECT_TRUE(HasLevel(ma.board(), LevelTest::kPlain, 10));
  ma.board().call.user.security_level = 998;
  EXPECT_TRUE(HasLevel(ma.board(), LevelTest::kMenu, 10));
  EXPECT_FALSE(HasLevel(ma.board(), LevelTest::kPlain, 999));
  EXPECT_EQ(SysopTitle(ma.board()), "CoSysOp");
}

}  // namespace
}  // namespace rights
