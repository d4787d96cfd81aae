// The MASS operations from the USERS editor: EXPEL with its protections and
// the date check, UNEXPEL, RATIOS and the LEVELS change, each pass checked
// against USER.LOG byte for byte and by its dots and count lines.
#include "users/mass_maintenance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "io/date_check.h"
#include "testing/test_board.h"
#include "testing/user_scenario.h"
#include "users/user_editor.h"

namespace users {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::Dialogue;
using testing_support::TestBoard;
using namespace users::fixture;

constexpr const char* kUsersPrompt = "Delete, Mass, Quit (ESC)\n: ";
constexpr const char* kMass = "\nMASS\n\nExpel (CR), Unexpel, Levels, Ratios, Quit (ESC)\n: ";
constexpr const char* kExpel =
    "\nEXPEL\n\nEnter last-on date to begin at (MM-DD-YY), Protect (CR), List, Quit (ESC)\n: ";
constexpr const char* kProtect = "\nPROTECT\n\nSecurity (CR), Times on, Lockouts, Quit (ESC)\n: ";

// The editor opened on record 1 (the SysOp on line) and the MASS menu entered.
Dialogue& IntoMass(TestBoard& t) {
  return t.dialogue().Expect(kUsersPrompt).Type("m\r").Expect(kMass);
}

void OutOfMass(Dialogue& d) { d.Expect(kMass).Type("\x1b").Expect(kUsersPrompt).Type("\x1b"); }

std::string Summary(const std::string& date, int level, const std::string& times,
                    const std::string& lockouts) {
  return "\n     Expel users who haven't called since:  " + date +
         "\nProtect users at and above security level:  " + std::to_string(level) + "\n" + times +
         "\n                 Protect locked-out users:  " + lockouts + "\n";
}

constexpr const char* kNoTimes = "      Protect users by number of times on:  NO";

TEST(Expel, DefaultsDateCheckAndProtections) {
  TestBoard t;
  std::vector<core::UserRecord> users = {
      Leveled("Sam", "Sysop", 1440, 999, kToday),
      Leveled("Old", "Caller", 30, 10, "01-04-1994"),   // the day before: expelled
      Leveled("Day", "Caller", 30, 10, "01-05-1994"),   // on the date: stays
      Leveled("Vis", "Sysop", 30, 995, "01-01-1990"),   // protected level
      Leveled("Out", "Locked", 0, 10, "01-01-1990"),    // locked out: expelled by default
      Leveled("Gone", "Before", 30, 10, "01-01-1990"),  // deleted already: not counted
      Leveled("Many", "Times", 30, 10, "01-01-1990"),
  };
  users[5].deleted = -1;
  users[6].times_on = 50;
  PutCallerIn(t, users, 1);
  Dialogue& d = IntoMass(t);
  d.Type("\r")
      .Expect(kExpel)
      .Type("1-5-94\r")
      .Expect("\nInvalid date format - Please use MM-DD-YY format\n")
      .Expect(kExpel)
      .Type("13-05-94\r")
      .Expect("\nInvalid date - Date must be between 01-01-00 and 12-31-99\n")
      .Expect(kExpel)
      .Type("1/05/94\r")
      .Expect(Summary("01-05-94", 995, kNoTimes, "NO"))
      .Expect("Is this correct (y/N)?  ")
      .Type("y\r")
      .Expect("\nExpelling users..." + std::string(7, '.') + "\n\n3 user(s) expelled\n")
      // Protections for the next pass: times on, lock-outs, security.
      .Expect(kExpel)
      .Type("p\r")
      .Expect(kProtect)
      .Type("t\r")
      .Expect("Enter number of times on to protect (2 - 99), Unprotect, View (CR), Quit (ESC)\n: ")
      .Type("1\r")
      .Expect("\nNo users are protected by number of times on\n")
      .Expect("Quit (ESC)\n: ")
      .Type("20\r")
      .Expect("\nUsers who have called [ 20 ] or more times are protected from expelling\n")
      .Expect("Quit (ESC)\n: ")
      .Type("q\r")
      .Expect(kProtect)
      .Type("l\r")
      .Expect("Protect locked-out users (y/N)?  ")
      .Type("y\r")
      .Expect("\nLocked-out users are protected from expelling\n")
      .Expect(kProtect)
      .Type("\r")
      .Expect("Enter level to begin protection at (1 - 999), Unprotect, View (CR), Quit (ESC)\n: ")
      .Type("u\r")
      .Expect("\nLevels [ 999 ] and higher are protected from expelling\n")
      .Expect("Quit (ESC)\n: ")
      .Type("0\r")
      .Expect("\nLevels [ 995 ] and higher are protected from expelling\n")
      .Expect("Quit (ESC)\n: ")
      .Type("\r")
      .Expect("SECURITY LEVELS")
      .Expect("\nLevels [ 995 ] and higher are protected from expelling\n")
      .Expect("Quit (ESC)\n: ")
      .Type("\x1b")
      .Expect(kProtect)
      .Type("q\r")
      .Expect(kExpel)
      .Type("01-01-27\r")
      .Expect(
          Summary("01-01-27", 995, "   Protect users who have called at least:  20 times", "YES"))
      .Expect("Is this correct (y/N)?  ")
      .Type("\r")  // no: nothing expelled
      .Expect(kExpel)
      .Type("q\r")
      // A new EXPEL starts from the defaults again.
      .Expect(kMass)
      .Type("e\r")
      .Expect(kExpel)
      .Type("01-01-27\r")
      .Expect(Summary("01-01-27", 995, kNoTimes, "NO"))
      .Expect("(y/N)?  ")
      .Type("n\r")
      .Expect(kExpel)
      .Type("\x1b");
  OutOfMass(d);
  EXPECT_EQ(t.RunStep([&] { UsersEditor(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());

  users[0].last_on_date = kToday;
  users[1].deleted = users[4].deleted = users[6].deleted = -1;
  EXPECT_EQ(t.ReadFile("USER.LOG"), Bytes(users));
  const std::vector<std::string> log = t.NodeLog();
  EXPECT_THAT(log, Contains("3 user(s) expelled"));
  EXPECT_THAT(log, Contains("Locked-out users are protected from expelling"));
  EXPECT_THAT(log, Contains("Levels [ 999 ] and higher are protected from expelling"));
}

TEST(Expel, TheDateIsComparedWithItsCentury) {
  // 00-79 are 2000-2079, 80-99 are 1980-1999: last-on dates of either century order rightly.
  struct Case {
    const char* last_on;
    const char* expel_date;
    bool expelled;
  } cases[] = {
      {"12-31-1999", "01-01-00", true},  {"01-02-2000", "01-01-00", false},
      {"06-01-1994", "01-01-95", true},  {"06-01-1994", "01-01-94", false},
      {"12-22-2026", "12-23-26", true},  {"12-23-2026", "12-23-26", false},
      {"01-01-1985", "12-31-84", false}, {"12-31-2079", "01-01-80", false},
  };
  for (const Case& c : cases) {
    const core::UserRecord user = Leveled("Ann", "Able", 30, 10, c.last_on);
    EXPECT_EQ(ShouldExpel(user, c.expel_date, {}), c.expelled) << c.last_on << " " << c.expel_date;
  }
  // Each protection on its own.
  core::UserRecord user = Leveled("Ann", "Able", 0, 500, "01-01-1990");
  user.times_on = 10;
  EXPECT_TRUE(ShouldExpel(user, "01-01-95", {}));
  EXPECT_FALSE(ShouldExpel(user, "01-01-95", {500, 0, false}));
  EXPECT_TRUE(ShouldExpel(user, "01-01-95", {501, 11, false}));
  EXPECT_FALSE(ShouldExpel(user, "01-01-95", {501, 10, false}));
  EXPECT_FALSE(ShouldExpel(user, "01-01-95", {995, 0, true}));
  user.security_level = 999;
  EXPECT_FALSE(ShouldExpel(user, "01-01-95", {999, 0, false}));
}

TEST(CheckDate, PadsAndNormalisesOrShowsWhy) {
  struct Case {
    const char* typed;
    const char* result;  // empty: refused
    const char* message;
  } cases[] = {
      {"1-05-94", "01-05-94", ""},
      {"01/05/94", "01-05-94", ""},
      {"02-31-94", "02-31-94", ""},
      {"12.31.99", "12-31-99", ""},
      {"01-01-00", "01-01-00", ""},
      {"1-5-94", "", "Invalid date format - Please use MM-DD-YY format"},
      {"01-05-1994", "", "Invalid date format - Please use MM-DD-YY format"},
      {"00-05-94", "", "Invalid date - Date must be between 01-01-00 and 12-31-99"},
      {"01-32-94", "", "Invalid date - Date must be between 01-01-00 and 12-31-99"},
      {"ab-cd-ef", "", "Invalid date - Date must be between 01-01-00 and 12-31-99"},
  };
  for (const Case& c : cases) {
    TestBoard t;
    std::optional<std::string> result;
    t.RunStep([&] { result = io::CheckDate(t.board(), c.typed); });
    EXPECT_EQ(result.value_or(""), c.result) << c.typed;
    if (*c.message != '\0') {
      EXPECT_THAT(t.console().transcript(), HasSubstr(std::string("\n") + c.message + "\n"))
          << c.typed;
    }
  }
}

TEST(MassPasses, UnexpelAndRatiosCountWhatTheyChange) {
  TestBoard t;
  std::vector<core::UserRecord> users = {
      Leveled("Sam", "Sysop", 1440, 999, kToday),
      Leveled("Ann", "Able", 30, 10),
      Leveled("Bob", "Best", 30, 10),
      Leveled("Cy", "Cole", 30, 10),
  };
  users[1].deleted = -1;
  users[1].downloads = 5;
  users[2].uploads = 3;
  users[3].deleted = -1;
  PutCallerIn(t, users, 1);
  Dialogue& d = IntoMass(t);
  d.Type("u\r")
      .Expect("Unexpel users (y/N)?  ")
      .Type("n\r")
      .Expect(kMass)
      .Type("u\r")
      .Expect("Unexpel users (y/N)?  ")
      .Type("y\r")
      .Expect("\nUnexpelling users..." + std::string(4, '.') + "\n\n2 user(s) unexpelled\n")
      .Expect(kMass)
      .Type("r\r")
      .Expect("Reset all DL/UL ratios to 1:1 (y/N)?  ")
      .Type("y\r")
      .Expect("\nResetting ratios..." + std::string(4, '.') + "\n\n2 DL/UL ratio(s) reset\n")
      .Expect(kMass)
      .Type("r\r")
      .Expect("(y/N)?  ")
      .Type("y\r")
      .Expect("\nResetting ratios..." + std::string(4, '.') + "\n\n0 DL/UL ratio(s) reset\n");
  OutOfMass(d);
  EXPECT_EQ(t.RunStep([&] { UsersEditor(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  users[0].last_on_date = kToday;
  users[1].deleted = users[3].deleted = 0;
  users[1].downloads = users[2].uploads = 0;
  EXPECT_EQ(t.ReadFile("USER.LOG"), Bytes(users));
  EXPECT_THAT(t.NodeLog(), Contains("2 user(s) unexpelled"));
  EXPECT_THAT(t.NodeLog(), Contains("0 DL/UL ratio(s) reset"));
}

TEST(MassPasses, EscapeStopsAPassAndKeepsWhatItWrote) {
  TestBoard t;
  std::vector<core::UserRecord> users = {Leveled("Sam", "Sysop", 1440, 999, kToday)};
  for (int i = 0; i < 5; ++i) {
    users.push_back(Leveled("U" + std::to_string(i), "Ser", 30, 10));
    users.back().deleted = -1;
  }
  PutCallerIn(t, users, 1);
  Dialogue& d = IntoMass(t);
  // The escape typed with the answer waits in the keyboard: the pass stops at its first poll.
  d.Type("u\r")
      .Expect("Unexpel users (y/N)?  ")
      .Type("y\r\x1b")
      .Expect("\nUnexpelling users...\n\n0 user(s) unexpelled\n");
  OutOfMass(d);
  EXPECT_EQ(t.RunStep([&] { UsersEditor(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  users[0].last_on_date = kToday;
  EXPECT_EQ(t.ReadFile("USER.LOG"), Bytes(users));
}

constexpr const char* kAccessSearch =
    "\nEnter ACCESS level to search for (0 - 1440), View (CR), Quit (ESC)\n: ";
constexpr const char* kAccessReplace =
    "\nEnter ACCESS level to replace with (0 - 1440), View (CR), Quit (ESC)\n: ";
constexpr const char* kSecuritySearch =
    "\nEnter SECURITY level to search for (0 - 999), View (CR), Quit (ESC)\n: ";
constexpr const char* kSecurityReplace =
    "\nEnter SECURITY level to replace with (0 - 999), View (CR), Quit (ESC)\n: ";

TEST(MassPasses, LevelsChangeReplacesBothPairs) {
  TestBoard t;
  std::vector<core::UserRecord> users = {
      Leveled("Sam", "Sysop", 1440, 999, kToday),
      Leveled("Ann", "Able", 30, 10),
      Leveled("Bob", "Best", 30, 20),
      Leveled("Cy", "Cole", 45, 10),
      Leveled("Di", "Dane", 30, 10),
  };
  users[4].deleted = -1;  // deleted records change too
  PutCallerIn(t, users, 1);
  Dialogue& d = IntoMass(t);
  d.Type("l\r")
      .Expect("\nLEVELS\n" + std::string(kAccessSearch))
      .Type("\r")
      .Expect("ACCESS LEVELS")
      .Expect(kAccessSearch)
      .Type("2000\r")  // out of range: 0
      .Expect(kAccessReplace)
      .Type("0\r")
      .Expect(kSecuritySearch)
      .Type("0\r")
      .Expect(kSecurityReplace)
      .Type("0\r")
      .Expect("\n    Search for ACCESS level:  0\n")
      .Expect("Is this correct (y/N)?  ")
      .Type("n\r")
      .Expect("\nLEVELS\n" + std::string(kAccessSearch))
      .Type("1\r")
      .Expect(kAccessReplace)
      .Type("\x1b")  // a new cycle
      .Expect("\nLEVELS\n" + std::string(kAccessSearch))
      .Type("30\r")
      .Expect(kAccessReplace)
      .Type("60\r")
      .Expect(kSecuritySearch)
      .Type("q\r")
      .Expect("\nLEVELS\n" + std::string(kAccessSearch))
      .Type("30\r")
      .Expect(kAccessReplace)
      .Type("60\r")
      .Expect(kSecuritySearch)
      .Type("10\r")
      .Expect(kSecurityReplace)
      .Type("10\r")
      .Expect(
          "\n    Search for ACCESS level:  30\n"
          "  Replace with ACCESS level:  60\n\n"
          "  Search for SECURITY level:  10\n"
          "Replace with SECURITY level:  10\n")
      .Expect("Is this correct (y/N)?  ")
      .Type("y\r")
      .Expect("\nReplacing levels..." + std::string(5, '.') +
              "\n\n"
              "3 access level(s) replaced\n"
              "0 security level(s) replaced\n"
              "3 user record(s) updated\n")
      .Expect("\nLEVELS\n" + std::string(kAccessSearch))
      .Type("0\r")
      .Expect(kAccessReplace)
      .Type("0\r")
      .Expect(kSecuritySearch)
      .Type("10\r")
      .Expect(kSecurityReplace)
      .Type("15\r")
      .Expect("Is this correct (y/N)?  ")
      .Type("y\r")
      .Expect(
          "0 access level(s) replaced\n"
          "3 security level(s) replaced\n"
          "3 user record(s) updated\n")
      .Expect("\nLEVELS\n" + std::string(kAccessSearch))
      .Type("\x1b");
  OutOfMass(d);
  EXPECT_EQ(t.RunStep([&] { UsersEditor(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  users[0].last_on_date = kToday;
  users[1].access_level = users[2].access_level = users[4].access_level = 60;
  users[1].security_level = users[3].security_level = users[4].security_level = 15;
  EXPECT_EQ(t.ReadFile("USER.LOG"), Bytes(users));
  EXPECT_THAT(t.NodeLog(), Contains("3 user record(s) updated"));
}

TEST(MassPasses, APassChangesTheSysOpsOwnRecordToo) {
  TestBoard t;
  PutCallerIn(t, {Leveled("Sam", "Sysop", 1440, 999, kToday), Leveled("Ann", "Able", 30, 10)}, 1);
  Dialogue& d = IntoMass(t);
  d.Type("l\r")
      .Expect(kAccessSearch)
      .Type("1440\r")
      .Expect(kAccessReplace)
      .Type("1000\r")
      .Expect(kSecuritySearch)
      .Type("0\r")
      .Expect(kSecurityReplace)
      .Type("0\r")
      .Expect("(y/N)?  ")
      .Type("y\r")
      .Expect("1 user record(s) updated\n")
      .Expect(kAccessSearch)
      .Type("q\r");
  OutOfMass(d);
  EXPECT_EQ(t.RunStep([&] { UsersEditor(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_EQ(t.board().call.user.access_level, 1000);
}

}  // namespace
}  // namespace users
