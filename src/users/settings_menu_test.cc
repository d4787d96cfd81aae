// The SETTINGS menu at the console: every change with its storing rule, the
// moved record, the save on leaving, the information display and the log-on
// record, and the password kept out of sight.
#include "users/settings_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/test_board.h"
#include "testing/user_scenario.h"
#include "text/text.h"
#include "users/password_hash.h"
#include "users/user_info.h"

namespace users {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;
using namespace users::fixture;

constexpr const char* kSettings =
    "List (CR), Name, From, Password, Screen, Backspacing, Tabs, Quit (ESC)\n: ";

std::string EnterPrompt(const std::string& request) {
  return "Enter " + request + ", List (CR), Quit (ESC)\n: ";
}

TEST(SettingsMenu, EveryChangeIsStoredAndSavedOnLeaving) {
  TestBoard t;
  const core::UserRecord other = User("Zed", "Other");
  const core::UserRecord ada = User("Ada", "Lovelace");
  PutCallerIn(t, {other, ada}, 2, "engine");
  t.dialogue()
      .Expect(kSettings)
      .Type("t\r")
      .Expect("Current TABS setting:  8\n\n" + EnterPrompt("new tab setting (0 - 9)"))
      .Type("x\r")
      .Expect("\nSetting must be a NUMBER\n")
      .Expect(EnterPrompt("new tab setting (0 - 9)"))
      .Type("0\r")
      .Expect("Change setting to [ 0 ] (y/N)?  ")
      .Type("y\r")
      .Expect("\nSetting CHANGED\n")
      .Expect(kSettings)
      .Type("s\r")
      .Expect("Current SCREEN setting:  23")
      .Type("120\r")
      .Expect("(y/N)?  ")
      .Type("y\r")
      .Expect(kSettings)
      .Type("b\r")
      .Expect("Current BACKSPACING setting:  ON\n\n" + EnterPrompt("ON or OFF"))
      .Type("Off\r")
      .Expect("(y/N)?  ")
      .Type("y\r")
      .Expect(kSettings)
      .Type("f\r")
      .Expect("Current FROM setting:  Testville\n\n" + EnterPrompt("your City & State"))
      .Type("Paris, FR\r")
      .Expect("(y/N)?  ")
      .Type("y\r")
      .Expect(kSettings)
      .Type("p\r")
      .Expect("Current PASSWORD setting:  ********\n\n" + EnterPrompt("new password"))
      .Type("babbage\r")
      .Expect("Change setting to [ ******** ] (y/N)?  ")
      .Type("y\r")
      .Expect(kSettings)
      .Type("n\r")
      .Expect("Current FIRST NAME setting:  Ada\n\n" + EnterPrompt("your FIRST name"))
      .Type("Byron\r")
      .Expect("(y/N)?  ")
      .Type("y\r")
      .Expect("Current LAST NAME setting:  Lovelace\n\n" + EnterPrompt("your LAST name"))
      .Type("Lovelace\r")  // the same value: unchanged, no question
      .Expect(kSettings)
      .Type("q\r");
  EXPECT_EQ(t.RunStep([&] { SettingsMenu(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_THAT(t.console().transcript(), HasSubstr("\nSaving changes...\n"));

  // The initial changed: the old slot is marked deleted, the record moves to the end.
  const std::vector<core::UserRecord> stored = StoredUsers(t);
  ASSERT_EQ(stored.size(), 3u);
  core::UserRecord changed = ada;
  changed.last_on_date = kToday;
  changed.first_name = "Byron";
  changed.tab_setting = 0;
  changed.screen_length = 23;  // 120 is out of range
  changed.backspacing = 0;
  changed.calling_from = "Paris, FR";
  EXPECT_TRUE(IsHashed(stored[2].password));
  EXPECT_TRUE(VerifyPassword(stored[2].password, "babbage"));
  changed.password = stored[2].password;
  core::UserRecord old_slot = changed;
  old_slot.deleted = -1;
  EXPECT_EQ(t.ReadFile("USER.LOG"), Bytes({other, old_slot, changed}));
  EXPECT_EQ(t.board().call.user_number, 3);
  EXPECT_EQ(t.board().call.first_name, "Byron");
  EXPECT_EQ(t.board().call.password, "babbage");

  const std::vector<std::string> log = t.NodeLog();
  EXPECT_THAT(log, Contains("*** CHANGED SETTING(S) ***"));
  EXPECT_THAT(log, Contains("        Caller:  Byron Lovelace"));
  EXPECT_THAT(log, Contains("  Calling from:  Paris, FR"));
  EXPECT_THAT(log, Contains("   Backspacing:  OFF"));
  for (const std::string& line : log) {
    EXPECT_THAT(line, Not(HasSubstr("babbage")));
    EXPECT_THAT(line, Not(HasSubstr("engine")));
  }
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("babbage")));
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("engine")));
}

TEST(SettingsMenu, SameInitialSavesInPlaceAndEscapeStillSaves) {
  TestBoard t;
  const core::UserRecord ada = User("Ada", "Lovelace");
  PutCallerIn(t, {ada, User("Zed", "Other")}, 1);
  t.dialogue()
      .Expect(kSettings)
      .Type("n\r")
      .Expect(EnterPrompt("your FIRST name"))
      .Type("augusta\r")
      .Expect("(y/N)?  ")
      .Type("y\r")
      .Expect(EnterPrompt("your LAST name"))
      .Type("\x1b")
      .Expect(kSettings)
      .Type("s\r")
      .Expect(EnterPrompt("new screen length (0 - 99)"))
      .Type("0\r")
      .Expect("(y/N)?  ")
      .Type("y\r")
      .Expect(kSettings)
      .Type("\x1b");
  EXPECT_EQ(t.RunStep([&] { SettingsMenu(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_THAT(t.console().transcript(), HasSubstr("Saving changes..."));
  const std::vector<core::UserRecord> stored = StoredUsers(t);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].first_name, "augusta");
  EXPECT_EQ(stored[0].screen_length, 0);
  EXPECT_EQ(stored[0].deleted, 0);
  EXPECT_EQ(t.board().call.user_number, 1);
}

TEST(SettingsMenu, DeclinedOrQuitChangesNothingAndNothingIsWritten) {
  TestBoard t;
  PutCallerIn(t, {User("Ada", "Lovelace")}, 1);
  const std::string before = t.ReadFile("USER.LOG");
  t.dialogue()
      .Expect(kSettings)
      .Type("t\r")
      .Expect(EnterPrompt("new tab setting (0 - 9)"))
      .Type("4\r")
      .Expect("Change setting to [ 4 ] (y/N)?  ")
      .Type("n\r")
      .Expect(kSettings)
      .Type("f\r")
      .Expect(EnterPrompt("your City & State"))
      .Type("q\r")
      .Expect(kSettings)
      .Type("\r")  // the information display
      .Expect("       Tab setting:  8 character(s)")
      .Expect(kSettings)
      .Type("q\r");
  EXPECT_EQ(t.RunStep([&] { SettingsMenu(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_EQ(t.ReadFile("USER.LOG"), before);
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("Saving changes")));
  EXPECT_THAT(t.NodeLog(), Not(Contains("*** CHANGED SETTING(S) ***")));
}

TEST(SettingsMenu, ACallersNewPasswordIsEchoedAsStarsOnBothSides) {
  TestBoard t;
  PutCallerIn(t, {User("Ada", "Lovelace")}, 1, "engine", false);
  t.dialogue()
      .ExpectCaller("Tabs, Quit (ESC)\r\n: ")
      .Call("p\r")
      .ExpectCaller("Current PASSWORD setting:  ********")
      .Call("babbage\r")
      .ExpectCaller("*******")
      .ExpectCaller("Change setting to [ ******** ] (y/N)?  ")
      .Call("y\r")
      .ExpectCaller("Tabs, Quit (ESC)\r\n: ")
      .Call("q\r");
  EXPECT_EQ(t.RunStep([&] { SettingsMenu(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_TRUE(VerifyPassword(StoredUsers(t)[0].password, "babbage"));
  EXPECT_THAT(t.port().sent(), Not(HasSubstr("babbage")));
  EXPECT_THAT(t.port().sent(), Not(HasSubstr("engine")));
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("babbage")));
}

TEST(SettingsMenu, CanadianBoardsAskForTheProvince) {
  TestBoard t("/RU /CA");
  PutCallerIn(t, {User("Ada", "Lovelace")}, 1);
  t.dialogue()
      .Expect(kSettings)
      .Type("f\r")
      .Expect(EnterPrompt("your City & Province"))
      .Type("\x1b")
      .Expect(kSettings)
      .Type("\x1b");
  EXPECT_EQ(t.RunStep([&] { SettingsMenu(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
}

TEST(UserInfo, ShowsTheRecordWithThePasswordMaskedOrLeftOut) {
  struct Case {
    int security;
    bool password_line;
  } cases[] = {{10, true}, {997, true}, {998, false}, {999, false}};
  for (const Case& c : cases) {
    TestBoard t;
    core::UserRecord user = Leveled("Ada", "Lovelace", 45, c.security, kToday);
    user.password = "plainpw";
    user.downloads = 9;
    user.uploads = 2;
    user.times_on = 7;
    user.last_on_time = "21:05:00";
    t.ChangeSettings([](core::Settings& s) { s.download_upload_ratio = 3; });
    t.RunStep([&] { ShowUserInfo(t.board(), user, 40); });
    const std::string expected =
        "\n"
        "            Caller:  Ada Lovelace\n" +
        std::string(c.password_line ? "          Password:  ********\n" : "") +
        "      Calling from:  Testville                \n"
        "      Access level:  45 minute(s)\n"
        "    Security level: " +
        text::BlankNum(c.security) +
        "\n"
        "   Total downloads:  9\n"
        "     Total uploads:  2\n"
        "System DL/UL ratio:  3:1\n"
        "  Your DL/UL ratio:  3:1\n"
        "     Screen length:  23 lines per screen\n"
        "       Backspacing:  ON\n"
        "       Tab setting:  8 character(s)\n"
        "   Date registered:  06-01-1994\n"
        "      Date last on:  12-23-2026\n"
        "    Total times on:  7\n"
        "           Time in:  9:05 p.m.\n"
        "    Time remaining:  40 minute(s)\n";
    EXPECT_THAT(t.console().transcript(), HasSubstr(expected)) << c.security;
    EXPECT_THAT(t.console().transcript(), Not(HasSubstr("plainpw")));
  }
}

TEST(UserInfo, NoTimeLinesForARecordNotOnToday) {
  TestBoard t;
  t.RunStep([&] { ShowUserInfo(t.board(), User("Ada", "Lovelace"), 40); });
  EXPECT_THAT(t.console().transcript(), HasSubstr("    Total times on:  0\n"));
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("Time in")));
}

TEST(SettingNumber, ReadsWithinTheRangeElseTheDefault) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"5", 5},  {"0", 0},   {"9", 9}, {"10", 8},
               {"-1", 8}, {"4.6", 5}, {"x", 0}, {"70000", 8}};
  for (const Case& c : cases) EXPECT_EQ(SettingNumber(c.text, 0, 9, 8), c.expected) << c.text;
}

}  // namespace
}  // namespace users
