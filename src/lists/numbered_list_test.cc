// The list engine on a list of its own: numbers past 99 and past 999, a list
// without levels under /MA, a protected entry asked for or passed over, and
// an aborted list.
#include "lists/numbered_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/board.h"
#include "logs/node_log.h"
#include "testing/test_board.h"

namespace lists {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

NumberedList Things(TestBoard& t, std::string_view security = "THING_SECURITY=") {
  NumberedList list;
  list.keys = {"things", "END_OF_THINGS=", security, "THING_PASSWORD=", "THING_NAME="};
  list.text_key = "THING_TEXT=";
  list.value_key = "THING_CODE=";
  list.noun = "THING";
  list.listed_as = "THING";
  list.none_text = "No THINGS available~n";
  list.password_failures = &t.board().call.door_password_failures;
  return list;
}

// `count` things named T1, T2, ... with the codes C1, C2, ...
std::string ManyThings(int count) {
  std::string ini;
  for (int n = 1; n <= count; ++n) {
    ini += "THING_NAME=T" + std::to_string(n) + "\r\nTHING_CODE=C" + std::to_string(n) + "\r\n";
  }
  return ini;
}

TEST(NumberedList, NumbersKeepTheirLastThreeDigitsAndStartAgainAfter999) {
  TestBoard t;
  t.LogOnForTest();
  t.board().call.user.screen_length = 9999;
  t.WriteFile("things.ini", ManyThings(1001));
  t.RunStep([&] { ShowList(t.board(), Things(t)); });
  const std::string shown = t.console().transcript();
  EXPECT_THAT(shown, HasSubstr("\n  9.  T9\n 10.  T10\n"));
  EXPECT_THAT(shown, HasSubstr("\n100.  T100\n"));
  EXPECT_THAT(shown, HasSubstr("\n999.  T999\n  1.  T1000\n  2.  T1001\n"));

  std::optional<Listed> picked;
  t.RunStep([&] { picked = Pick(t.board(), Things(t), 100); });
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->number, 100);
  EXPECT_EQ(picked->name, "T100");
  EXPECT_EQ(picked->value, "C100");
  // Number 1 is the first entry that count reaches: the first of the file.
  t.RunStep([&] { picked = Pick(t.board(), Things(t), 1); });
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->name, "T1");
}

TEST(NumberedList, AListWithoutLevelsAdmitsEveryCallerAlsoUnderMatchLevels) {
  TestBoard t("/RU /MA");
  t.LogOnForTest();
  t.board().call.user.security_level = 10;
  t.WriteFile("things.ini", "THING_SECURITY=50\r\n" + ManyThings(2));
  t.RunStep([&] { ShowList(t.board(), Things(t, "")); });
  EXPECT_THAT(t.console().transcript(), HasSubstr("\n  1.  T1\n  2.  T2\n"));

  // With its security key the same list is closed to him.
  t.RunStep([&] { ShowList(t.board(), Things(t)); });
  EXPECT_THAT(t.console().transcript(), HasSubstr("\nNo THINGS available\n"));
}

TEST(NumberedList, AProtectedEntryIsAskedForOrPassedOver) {
  TestBoard t;
  t.LogOnForTest();
  t.board().call.user.security_level = 10;
  t.WriteFile("things.ini",
              "THING_PASSWORD=pw\r\nTHING_NAME=Closed\r\nTHING_CODE=A\r\n"
              "THING_PASSWORD=\r\nTHING_NAME=Open\r\nTHING_CODE=B\r\n");
  std::optional<Listed> picked;
  t.RunStep([&] { picked = Pick(t.board(), Things(t), 1, Protected::kPassOver); });
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->name, "Open");
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("PASSWORD")));

  t.dialogue().Expect("Please enter THING password:  ").Type("PW\r");
  t.RunStep([&] { picked = Pick(t.board(), Things(t), 1); });
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->name, "Closed");
  logs::FlushNodeLog(t.board(), false);
  EXPECT_THAT(t.NodeLog(), Contains("Requested THING_PASSWORD for access to:"));
  EXPECT_THAT(t.console().transcript(), HasSubstr("*** This THING is PASSWORD PROTECTED ***"));
}

// An abort before the first entry is not an empty list: the list ends as a
// shown one does, without "No THINGS available".
TEST(NumberedList, AnAbortedListIsNoEmptyList) {
  TestBoard t;
  t.LogOnForTest();
  t.WriteFile("things.ini", ManyThings(3));
  t.console().Type("\x1b");  // waiting before the first line is read
  t.RunStep([&] { ShowList(t.board(), Things(t)); });
  logs::FlushNodeLog(t.board(), false);
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("T1")));
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("No THINGS available")));
  EXPECT_THAT(t.NodeLog(), Contains("Displayed THING list"));
}

}  // namespace
}  // namespace lists
