// Log-in and admission at the console: registration of a new caller, the
// returning caller, the log-on display files, the modes that refuse a caller
// and the session's daily accounting.
#include "users/logon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "session/main_line.h"
#include "store/who_is_on.h"
#include "testing/test_board.h"
#include "users/current_user.h"
#include "users/password_hash.h"
#include "users/user_record.h"

namespace users {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::Dialogue;
using testing_support::TestBoard;

// The log-on display files in their order; 12-23-2026 is a Wednesday and the
// fake clock starts at 10:00.
const char* const kLogonFiles[] = {"hello.blt",   "news.blt",    "userdef.blt",
                                   "month12.blt", "day04.blt",   "date1223.blt",
                                   "hour10.blt",  "newuser.blt", "level010.blt"};

void WriteBoard(TestBoard& t, const std::string& extra = "") {
  t.WriteFile("VEKO.INI", "COM_PORT=0\r\nNEW_USER_ACCESS=45\r\nNEW_USER_SECURITY=10\r\n" + extra);
  for (const char* name : kLogonFiles) t.WriteFile(name, std::string("Showing ") + name + "\r\n");
}

Dialogue& LogIn(TestBoard& t, const std::string& first, const std::string& last,
                const std::string& password) {
  return t.dialogue()
      .Expect("Local (CR), Quit (ESC)")
      .Type("\r")
      .Expect("First name:  ")
      .Type(first + "\r")
      .Expect(" Last name:  ")
      .Type(last + "\r")
      .Expect("  Password:  ")
      .Type(password + "\r");
}

void PressThroughAndLogOff(TestBoard& t) {
  // Every "Press any key" until the MAIN menu, then the log-off.
  t.dialogue()
      .Whenever("Press any key to continue ", "x")
      .Expect("Quit (ESC)\n: ")
      .Type("q\r")
      .Expect("Log off (y/N)?  ")
      .Type("y\r");
}

// The next run of the board works on the files the last one left.
void NextRun(const TestBoard& last, TestBoard& next) {
  std::filesystem::copy(
      last.dir(), next.dir(),
      std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
}

// One known caller in USER.LOG.
void PutUser(TestBoard& t, const core::UserRecord& user) {
  unsigned char bytes[kUserRecordSize];
  EncodeUserRecord(user, bytes);
  t.WriteFile("USER.LOG", std::string(reinterpret_cast<char*>(bytes), kUserRecordSize));
}

core::UserRecord StoredUser(const TestBoard& t) {
  const std::string bytes = t.ReadFile("user.log");
  EXPECT_GE(bytes.size(), static_cast<std::size_t>(kUserRecordSize));
  return DecodeUserRecord(reinterpret_cast<const unsigned char*>(bytes.data()));
}

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

TEST(LogOn, NewCallerRegistersAtTheConsole) {
  TestBoard t;
  WriteBoard(t);
  LogIn(t, "Ada", "Lovelace", "Engine")
      .Expect("Are you a NEW user (y/N)?  ")
      .Type("y\r")
      .Expect("Calling from (City & State):  ")
      .Type("London, UK\r");
  PressThroughAndLogOff(t);
  EXPECT_EQ(t.Run(), 0);
  const std::string& out = t.console().transcript();
  EXPECT_THAT(out, HasSubstr("  Password:  ****** \n"));
  EXPECT_THAT(out, Not(HasSubstr("Engine")));

  // The display files in their order, then the copyright screen and the announcement.
  std::size_t at = 0;
  for (const char* name : kLogonFiles) {
    std::size_t found = out.find(std::string("Showing ") + name, at);
    ASSERT_NE(found, std::string::npos) << name;
    at = found;
  }
  EXPECT_LT(out.find("Showing newuser.blt"), out.find("Logging NEW user"));
  EXPECT_THAT(out, HasSubstr("Logging NEW user\nGranted 45 minute(s) access\n"));
  EXPECT_THAT(out, Not(HasSubstr("aller #")));  // local: no caller number

  const std::vector<std::string> log = t.NodeLog();
  EXPECT_THAT(log, Contains("LOGGED IN as:  [ Ada Lovelace ]"));
  EXPECT_THAT(log, Contains("NOT FOUND in USER.LOG"));
  EXPECT_THAT(log, Contains("Registered NEW user"));
  EXPECT_THAT(log, Contains("        Caller:  Ada Lovelace"));
  EXPECT_THAT(log, Contains("  Access level:  45"));
  EXPECT_THAT(log, Contains("Time used:  0 minute(s)"));
  for (const std::string& line : log) EXPECT_THAT(line, Not(HasSubstr("Engine")));

  // The record on disk, field by field.
  const std::string bytes = t.ReadFile("user.log");
  ASSERT_EQ(bytes.size(), 200u);
  const core::UserRecord user =
      DecodeUserRecord(reinterpret_cast<const unsigned char*>(bytes.data()));
  EXPECT_EQ(user.version, 2);
  EXPECT_EQ(user.deleted, 0);
  EXPECT_THAT(user.user_id, ::testing::MatchesRegex("AL.L[0-9]{4}"));
  EXPECT_EQ(bytes.substr(12, 4), "Ada\r");
  EXPECT_EQ(bytes.substr(38, 9), "Lovelace\r");
  EXPECT_EQ(user.calling_from, "London, UK");
  EXPECT_TRUE(IsHashed(user.password));
  EXPECT_TRUE(VerifyPassword(user.password, "ENGINE"));
  EXPECT_EQ(user.access_level, 45);
  EXPECT_EQ(user.security_level, 10);
  EXPECT_EQ(user.screen_length, 23);
  EXPECT_EQ(user.backspacing, -1);
  EXPECT_EQ(user.tab_setting, 8);
  EXPECT_EQ(user.registered_date, "12-23-2026");
  EXPECT_EQ(user.last_on_date, "12-23-2026");
  EXPECT_EQ(user.registered_time, "10:00:00");
  EXPECT_EQ(user.times_on, 1);
}

TEST(LogOn, ReturningCallerFoundCaseBlindSkipsTheOnceADayFiles) {
  TestBoard t;
  WriteBoard(t);
  LogIn(t, "Ada", "Lovelace", "Engine")
      .Expect("NEW user (y/N)?  ")
      .Type("y\r")
      .Expect("Calling from")
      .Type("London\r");
  PressThroughAndLogOff(t);
  ASSERT_EQ(t.Run(), 0);

  TestBoard again;  // the next run of the same day, on the same board files
  NextRun(t, again);
  again.clock().Advance(600);
  LogIn(again, "ADA", "lovelace", "eNgInE");
  PressThroughAndLogOff(again);
  ASSERT_EQ(again.Run(), 0);
  const std::string& out = again.console().transcript();
  EXPECT_THAT(out, Not(HasSubstr("Showing ")));
  EXPECT_THAT(out, Not(HasSubstr("Are you a NEW user")));
  EXPECT_THAT(out, HasSubstr("Granted 45 minute(s) access"));
  const core::UserRecord user = StoredUser(again);
  EXPECT_EQ(user.times_on, 2);
  EXPECT_EQ(user.last_on_time, "10:10:00");
}

TEST(LogOn, UserdefEveryTimeWithTheSwitch) {
  TestBoard t("/RU /US");
  WriteBoard(t);
  LogIn(t, "Ada", "Lovelace", "x")
      .Expect("NEW user")
      .Type("y\r")
      .Expect("Calling from")
      .Type("L\r");
  PressThroughAndLogOff(t);
  ASSERT_EQ(t.Run(), 0);
  TestBoard again("/RU /US");
  NextRun(t, again);
  LogIn(again, "Ada", "Lovelace", "x");
  PressThroughAndLogOff(again);
  ASSERT_EQ(again.Run(), 0);
  EXPECT_EQ(CountOf(again.console().transcript(), "Showing "), 1);
  EXPECT_THAT(again.console().transcript(), HasSubstr("Showing userdef.blt"));
}

TEST(LogOn, EscapeAtTheFirstNameAsksToLogOff) {
  TestBoard t;
  WriteBoard(t);
  t.dialogue()
      .Expect("Local (CR)")
      .Type("\r")
      .Expect("First name:  ")
      .Type("\x1b")
      .Expect("Log off (y/N)?  ")
      .Type("n\r")
      .Expect("First name:  ")
      .Type("\r")
      .Expect("Log off (y/N)?  ")
      .Type("y\r");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_THAT(t.console().transcript(), HasSubstr("Thanks for calling!"));
}

// A caller who only keeps the prompts alive, a CR every 25 seconds at the
// first name and at the "Log off" question, is cut off once the whole log-in
// has run out of time: warned once, then TIME LIMIT EXPIRED within the
// minute of grace.
TEST(LogOn, AWholeLogInIsBoundedHoweverTheCallerKeepsItAlive) {
  struct Case {
    const char* ini;
    double bound;
  };
  for (const Case& c : {Case{"", 600}, Case{"LOGIN_TIMER=120\r\n", 120}}) {
    TestBoard t;
    WriteBoard(t, c.ini);
    double started = 0;
    Dialogue& dialogue =
        t.dialogue().Expect("Local (CR)").Do([&] { started = t.clock().Monotonic(); }).Type("\r");
    for (int i = 0; i < 60; ++i) dialogue.Wait(25).Type("\r");
    EXPECT_EQ(t.Run(), 0) << c.ini;
    const double lasted = t.clock().Monotonic() - started;
    EXPECT_GE(lasted, c.bound) << c.ini;
    EXPECT_LE(lasted, c.bound + 60) << c.ini;
    const std::string& out = t.console().transcript();
    EXPECT_EQ(CountOf(out, "ONE MINUTE LEFT"), 1) << c.ini;
    EXPECT_THAT(out, HasSubstr("TIME LIMIT EXPIRED\n")) << c.ini;
    EXPECT_THAT(out, HasSubstr("Thanks for calling!")) << c.ini;
    EXPECT_THAT(t.NodeLog(), Contains("TIME LIMIT EXPIRED")) << c.ini;
  }
}

TEST(LogOn, WrongPasswordIsNotFound) {
  TestBoard t;
  WriteBoard(t);
  LogIn(t, "Ada", "Lovelace", "Engine")
      .Expect("NEW user")
      .Type("y\r")
      .Expect("Calling from")
      .Type("L\r");
  PressThroughAndLogOff(t);
  ASSERT_EQ(t.Run(), 0);
  TestBoard again;
  NextRun(t, again);
  LogIn(again, "Ada", "Lovelace", "Wrong")
      .Expect("Are you a NEW user (y/N)?  ")
      .Type("n\r")
      .Expect("First name:  ")
      .Type("\x1b")
      .Expect("Log off")
      .Type("y\r");
  EXPECT_EQ(again.Run(), 0);
}

struct Refusal {
  const char* tail;
  std::string ini;
  int access;
  int security;
  int minutes_today;
  const char* file;    // display file written, or null
  const char* shown;   // what the caller sees
  const char* logged;  // NODE.LOG line, or null
  bool farewell;
};

TEST(LogOn, AdmissionChecks) {
  const Refusal cases[] = {
      {"/RU /DO", "", 60, 10, 0, nullptr,
       "The system is DOWN temporarily - Please try your call again later", nullptr, false},
      {"/RU /DO", "", 60, 10, 0, "down.blt", "Back on Monday", nullptr, false},
      {"/RU", "NEW_USER_ACCESS=0\r\n", 0, 10, 0, nullptr, "This is a PRIVATE system", nullptr,
       false},
      {"/RU", "NEW_USER_ACCESS=0\r\n", 0, 10, 0, "private.blt", "Members only", nullptr, false},
      {"/RU", "", 0, 10, 0, nullptr, nullptr, "DISCONNECTED LOCKED-OUT USER", false},
      {"/RU", "", 60, 10, 60, nullptr, "TIME LIMIT EXPIRED", "TIME LIMIT EXPIRED", true},
  };
  for (const Refusal& c : cases) {
    TestBoard t(c.tail);
    t.WriteFile("VEKO.INI", "COM_PORT=0\r\n" + c.ini);
    if (c.file) t.WriteFile(c.file, std::string(c.shown) + "\r\n");
    // One known caller, already on today.
    core::UserRecord user =
        NewUserRecord("Bob", "Byte", "pw", "Here", c.access, c.security, "12-23-2026", "08:00:00");
    user.minutes_today = static_cast<std::int16_t>(c.minutes_today);
    user.times_on = 3;
    PutUser(t, user);
    LogIn(t, "bob", "byte", "PW");
    EXPECT_EQ(t.Run(), 0) << c.tail << " " << c.ini;
    const std::string& out = t.console().transcript();
    if (c.shown) {
      EXPECT_THAT(out, HasSubstr(c.shown)) << c.tail;
    }
    if (c.logged) {
      EXPECT_THAT(t.NodeLog(), Contains(c.logged));
    }
    EXPECT_EQ(out.find("Thanks for calling!") != std::string::npos, c.farewell) << c.tail << c.ini;
    EXPECT_THAT(out, Not(HasSubstr("MAIN")));
  }
}

// On a board of several lines a caller whose user is on another line is
// refused with the board's refusal, shown and logged, before his log-on is
// counted in USER.LOG.
TEST(LogOn, AUserOnAnotherLineIsRefusedBeforeHisLogOnCounts) {
  TestBoard t;
  WriteBoard(t);
  const core::UserRecord bob =
      NewUserRecord("Bob", "Byte", "pw", "Here", 60, 10, "12-23-2026", "08:00:00");
  PutUser(t, bob);
  platform::FileSystem files(t.dir(), t.dir());
  core::Board one(core::Platform{t.console(), t.clock(), t.port(), t.printer(), files, t.runner()});
  one.line.several = true;
  one.call.remote = true;
  one.call.user = bob;
  ASSERT_EQ(store::OpenWhoIsOn(one), 0);
  ASSERT_EQ(store::ClaimCaller(one), 0);  // Bob is on line 1

  t.LogOnForTest(false);
  core::CallState& call = t.board().call;
  call.admitted = call.logon_recorded = false;
  call.last_on.clear();
  t.board().line.number = 2;
  t.board().line.several = true;
  ASSERT_EQ(store::OpenWhoIsOn(t.board()), 0);
  t.dialogue()
      .ExpectCaller("First name:  ")
      .Call("bob\r")
      .ExpectCaller("Last name:  ")
      .Call("byte\r")
      .ExpectCaller("Password:  ")
      .Call("pw\r");
  EXPECT_EQ(t.RunStep([&] { LogInAndAdmit(t.board()); }), 0);
  EXPECT_THAT(t.port().sent(), HasSubstr("\r\nCan't LOG ON - You are already on line 1\r\n"));
  EXPECT_THAT(t.NodeLog(), Contains("Can't LOG ON - You are already on line 1"));
  EXPECT_EQ(StoredUser(t).times_on, bob.times_on);
  EXPECT_FALSE(store::ReadWhoIsOn(one)[1].on);  // line 2 named nobody
  EXPECT_TRUE(store::ReadWhoIsOn(one)[0].on);
}

// USER.LOG fails after a first attempt has left an unknown caller with
// today's date: the run ends instead of admitting anybody unchecked.
TEST(LogOn, AnErrorBeforeAdmissionEndsTheRun) {
  TestBoard t;
  WriteBoard(t);
  PutUser(t, NewUserRecord("Bob", "Byte", "pw", "Here", 60, 10, "12-23-2026", "08:00:00"));
  LogIn(t, "bob", "byte", "wrong")
      .Expect("Are you a NEW user (y/N)?  ")
      .Do([&] {
        std::filesystem::remove(t.dir() / "USER.LOG");
        std::filesystem::create_directory(t.dir() / "USER.LOG");
      })
      .Type("n\r")
      .Expect("First name:  ")
      .Type("bob\r")
      .Expect("Last name:  ")
      .Type("byte\r")
      .Expect("Password:  ")
      .Type("pw\r");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_THAT(t.console().transcript(), HasSubstr("ERROR:  "));
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("MAIN")));
}

TEST(LogOn, DownModeLetsTheCoSysOpIn) {
  TestBoard t("/RU /DO");
  t.WriteFile("VEKO.INI", "COM_PORT=0\r\n");
  core::UserRecord user =
      NewUserRecord("Co", "Op", "pw", "Here", 120, 998, "12-22-2026", "08:00:00");
  user.times_on = 5;
  PutUser(t, user);
  LogIn(t, "co", "op", "pw")
      .Expect("Logging COSYSOP\nGranted 120 minute(s) access")
      .Expect("Quit (ESC)\n: ")
      .Type("q\r")
      .Expect("SYSTEM")
      .Expect("Quit (ESC)\n: ")
      .Type("q\r")
      .Expect("Log off (y/N)?  ")
      .Type("y\r");
  EXPECT_EQ(t.Run(), 0);
}

TEST(LogOn, SysopSwitchMakesTheFirstLocalCallerTheSysOp) {
  TestBoard t("/RU /SY");
  WriteBoard(t);
  LogIn(t, "Sys", "Op", "secret")
      .Expect("NEW user")
      .Type("y\r")
      .Expect("Calling from")
      .Type("Home\r");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_THAT(t.console().transcript(),
              HasSubstr("*** /SYSOP switch ACTIVE - Registered user as SYSOP ***"));
  EXPECT_THAT(t.console().transcript(), HasSubstr("Thanks for calling!"));
  const core::UserRecord user = StoredUser(t);
  EXPECT_EQ(user.access_level, 1440);
  EXPECT_EQ(user.security_level, 999);

  TestBoard again("/RU /SY");
  NextRun(t, again);
  LogIn(again, "sys", "op", "secret");
  PressThroughAndLogOff(again);
  EXPECT_EQ(again.Run(), 0);
  EXPECT_THAT(again.NodeLog(), Contains("ERROR:  /SYSOP switch ACTIVE"));
  EXPECT_THAT(again.console().transcript(), HasSubstr("SYSTEM"));
}

TEST(LogOn, APlainPasswordFromAnOlderUserLogIsStoredHashed) {
  TestBoard t;
  WriteBoard(t);
  core::UserRecord user =
      NewUserRecord("Old", "Timer", "x", "Here", 60, 10, "12-20-2026", "08:00:00");
  user.password = "Sesame";  // as an older board stored it
  user.times_on = 7;
  PutUser(t, user);
  LogIn(t, "old", "timer", "SESAME");
  PressThroughAndLogOff(t);
  EXPECT_EQ(t.Run(), 0);
  const core::UserRecord after = StoredUser(t);
  EXPECT_TRUE(IsHashed(after.password));
  EXPECT_TRUE(VerifyPassword(after.password, "sesame"));
  EXPECT_EQ(after.times_on, 8);
}

TEST(LogOn, AUserWithoutAPasswordTakesTheFirstOneTypedAtTheConsole) {
  TestBoard t;
  WriteBoard(t);
  core::UserRecord user =
      NewUserRecord("Demo", "SysOp", "x", "Local console", 1440, 999, "12-01-2026", "09:00:00");
  user.password = "";  // shipped without one
  user.times_on = 3;
  PutUser(t, user);
  LogIn(t, "Demo", "SysOp", "Chosen");
  t.dialogue()
      .Whenever("Press any key to continue ", "x")
      .Expect("Quit (ESC)\n: ")
      .Type("q\r")
      .Expect("SYSTEM")
      .Expect("Quit (ESC)\n: ")
      .Type("q\r")
      .Expect("Log off (y/N)?  ")
      .Type("y\r");
  EXPECT_EQ(t.Run(), 0);
  const core::UserRecord after = StoredUser(t);
  EXPECT_TRUE(IsHashed(after.password));
  EXPECT_TRUE(VerifyPassword(after.password, "chosen"));
  EXPECT_EQ(after.times_on, 4);

  // From now on that password and no other.
  TestBoard again;
  NextRun(t, again);
  LogIn(again, "Demo", "SysOp", "another")
      .Expect("Are you a NEW user")
      .Type("n\r")
      .Expect("First name:  ")
      .Type("\x1b")
      .Expect("Log off (y/N)?  ")
      .Type("y\r");
  EXPECT_EQ(again.Run(), 0);
  EXPECT_THAT(again.NodeLog(), Contains("NOT FOUND in USER.LOG"));
}

// The accounts of one name come to share one salt, so that the log-in search
// checks all of them with one digest (user_file.h): a new account takes it at
// registration, an older one at its next log-on.
TEST(LogOn, TheAccountsOfOneNameComeToShareASalt) {
  TestBoard t;
  WriteBoard(t);
  const core::UserRecord one =
      NewUserRecord("Ann", "Twin", "one", "Here", 60, 10, "12-20-2026", "08:00:00");
  const core::UserRecord two =
      NewUserRecord("Ann", "Twin", "two", "There", 60, 10, "12-20-2026", "08:00:00");
  ASSERT_FALSE(SameSalt(one.password, two.password));
  std::string bytes;
  for (const core::UserRecord& user : {one, two}) {
    unsigned char raw[kUserRecordSize];
    EncodeUserRecord(user, raw);
    bytes.append(reinterpret_cast<char*>(raw), kUserRecordSize);
  }
  t.WriteFile("USER.LOG", bytes);
  LogIn(t, "ann", "twin", "TWO");
  PressThroughAndLogOff(t);
  ASSERT_EQ(t.Run(), 0);

  TestBoard next;
  NextRun(t, next);
  LogIn(next, "Ann", "Twin", "three")
      .Expect("Are you a NEW user (y/N)?  ")
      .Type("y\r")
      .Expect("Calling from (City & State):  ")
      .Type("Elsewhere\r");
  PressThroughAndLogOff(next);
  ASSERT_EQ(next.Run(), 0);
  const std::string after = next.ReadFile("user.log");
  ASSERT_EQ(after.size(), 3u * kUserRecordSize);
  std::vector<core::UserRecord> records;
  for (int i = 0; i < 3; ++i) {
    records.push_back(DecodeUserRecord(reinterpret_cast<const unsigned char*>(after.data()) +
                                       i * kUserRecordSize));
  }
  EXPECT_EQ(records[0].password, one.password);  // the first keeps what it had
  EXPECT_TRUE(SameSalt(records[1].password, one.password));
  EXPECT_TRUE(VerifyPassword(records[1].password, "two"));
  EXPECT_TRUE(SameSalt(records[2].password, one.password));
  EXPECT_TRUE(VerifyPassword(records[2].password, "three"));
}

// A record whose counters and levels cannot be right is said to be damaged
// and put right: no count wraps at the log-on, no level grants more.
TEST(LogOn, CountersAndLevelsOutOfRangeAreMendedAtTheLogOn) {
  TestBoard t;
  WriteBoard(t);
  core::UserRecord user =
      NewUserRecord("Bad", "Record", "pw", "Here", 60, 10, "12-20-2026", "08:00:00");
  user.times_on = 0x7FFFFFFF;
  user.downloads = -5;
  user.uploads = 12;
  user.minutes_today = -300;
  user.security_level = 5000;
  user.tab_setting = 99;
  PutUser(t, user);
  LogIn(t, "bad", "record", "pw");
  PressThroughAndLogOff(t);
  EXPECT_EQ(t.Run(), 0);
  const std::string line =
      "ERROR:  Damaged USER.LOG record # 1 - TimesOn, Downloads, MinutesToday, SecurityLevel, "
      "TabSetting out of range";
  EXPECT_THAT(t.console().transcript(), HasSubstr(line));
  EXPECT_THAT(t.console().transcript(), HasSubstr("Granted 60 minute(s) access"));
  const core::UserRecord after = StoredUser(t);
  EXPECT_EQ(after.times_on, 1);
  EXPECT_EQ(after.downloads, 0);
  EXPECT_EQ(after.uploads, 12);
  EXPECT_EQ(after.minutes_today, 0);
  EXPECT_EQ(after.security_level, 0);
  EXPECT_EQ(after.tab_setting, 8);
  EXPECT_EQ(after.access_level, 60);
}

TEST(LogOn, DailyAccountingAcrossMidnight) {
  TestBoard t;
  t.WriteFile("VEKO.INI", "COM_PORT=0\r\n");
  t.clock().Set("12-23-2026", "23:50:00");
  core::UserRecord user =
      NewUserRecord("Nat", "Owl", "pw", "Here", 120, 10, "12-20-2026", "08:00:00");
  user.times_on = 5;
  user.minutes_today = 30;  // of another day: reset at log-on
  PutUser(t, user);
  LogIn(t, "nat", "owl", "pw")
      .Expect("Granted 120 minute(s) access")
      .Expect("Quit (ESC)\n: ")
      .Wait(290)
      .Type("x\r")
      .Wait(290)
      .Type("x\r")
      .Wait(290)
      .Type("x\r")
      .Wait(290)
      .Type("x\r")
      .Wait(40)
      .Type("q\r")
      .Expect("Log off")
      .Type("y\r");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_THAT(t.NodeLog(), Contains("Time used:  20 minute(s)"));
  const core::UserRecord after = StoredUser(t);
  EXPECT_EQ(after.last_on_date, "12-23-2026");
  EXPECT_EQ(after.minutes_today, 20);  // the log-on day is over: the session's minutes alone
}

}  // namespace
}  // namespace users
