// The real veko binary at the console: the SysOp logs on, changes a setting,
// then from the SYSTEM menu opens the USERS editor and expels the users who
// have not called since a date; USER.LOG and NODE.LOG show it afterwards.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"
#include "testing/pty_process.h"
#include "users/password_hash.h"
#include "users/user_log_fixture.h"

namespace {

using core::UserRecord;
using e2e::BoardDir;
using e2e::kWait;
using e2e::NodeLogLines;
using e2e::OutputCursor;
using testing_support::PtyProcess;

core::UserRecord Caller(std::string first, std::string last, int access, int security) {
  core::UserRecord r = users::fixture::User(std::move(first), std::move(last));
  r.access_level = static_cast<std::int16_t>(access);
  r.security_level = static_cast<std::int16_t>(security);
  r.last_on_date = "01-01-1990";
  r.times_on = 3;
  return r;
}

TEST(SysopToolsE2eTest, SettingsThenTheUsersEditorExpelsTheOldCallers) {
  BoardDir dir;
  core::UserRecord sysop = Caller("Sam", "Sysop", 1440, 999);
  sysop.password = users::HashPassword("Secret7");
  dir.Write("user.log", users::fixture::Bytes({sysop, Caller("Ann", "Able", 30, 10),
                                               Caller("Bob", "Best", 30, 10),
                                               Caller("Vi", "Visitor", 30, 995)}));
  PtyProcess veko(VEKO_BINARY, {"/RU"}, dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor out(veko);
  ASSERT_TRUE(out.Answer("Local (CR), Quit (ESC)", "\r"));
  ASSERT_TRUE(out.Answer("First name:  ", "Sam\r"));
  ASSERT_TRUE(out.Answer(" Last name:  ", "Sysop\r"));
  ASSERT_TRUE(out.Answer("  Password:  ", "Secret7\r"));
  ASSERT_TRUE(out.Expect("Granted 1440 minute(s) access"));

  ASSERT_TRUE(out.Answer("Quit (ESC)", "s\r"));
  ASSERT_TRUE(out.Answer("Backspacing, Tabs, Quit (ESC)", "t\r"));
  ASSERT_TRUE(out.Answer("Enter new tab setting (0 - 9), List (CR), Quit (ESC)", "4\r"));
  ASSERT_TRUE(out.Answer("Change setting to [ 4 ] (y/N)?", "y\r"));
  ASSERT_TRUE(out.Answer("Backspacing, Tabs, Quit (ESC)", "\x1b"));
  ASSERT_TRUE(out.Expect("Saving changes..."));

  ASSERT_TRUE(out.Answer("Info, Quit (ESC)", "q\r"));
  ASSERT_TRUE(out.Answer("Main (CR), Log, Users, Hold, DOS, Quit (ESC)", "u\r"));
  ASSERT_TRUE(out.Expect("User # 1 of 4 (SysOp)"));
  ASSERT_TRUE(out.Answer("Delete, Mass, Quit (ESC)", "m\r"));
  ASSERT_TRUE(out.Answer("Expel (CR), Unexpel, Levels, Ratios, Quit (ESC)", "\r"));
  ASSERT_TRUE(out.Answer("Protect (CR), List, Quit (ESC)", "01-01-95\r"));
  ASSERT_TRUE(out.Answer("Is this correct (y/N)?", "y\r"));
  ASSERT_TRUE(out.Expect("Expelling users......."));
  ASSERT_TRUE(out.Expect("2 user(s) expelled"));
  ASSERT_TRUE(out.Answer("Protect (CR), List, Quit (ESC)", "\x1b"));
  ASSERT_TRUE(out.Answer("Expel (CR), Unexpel, Levels, Ratios, Quit (ESC)", "\x1b"));
  ASSERT_TRUE(out.Answer("Delete, Mass, Quit (ESC)", "\x1b"));
  ASSERT_TRUE(out.Answer("Main (CR), Log, Users, Hold, DOS, Quit (ESC)", "q\r"));
  ASSERT_TRUE(out.Answer("Log off (y/N)?", "y\r"));
  ASSERT_TRUE(out.Expect("Thanks for calling!"));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();

  const std::vector<core::UserRecord> stored = users::fixture::Records(dir.Read("user.log"));
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[0].tab_setting, 4);
  EXPECT_EQ(stored[0].deleted, 0);
  EXPECT_TRUE(users::VerifyPassword(stored[0].password, "Secret7"));
  EXPECT_EQ(stored[1].deleted, -1);
  EXPECT_EQ(stored[2].deleted, -1);
  EXPECT_EQ(stored[3].deleted, 0);  // protected at 995

  const auto lines = NodeLogLines(dir.Read("node.log"));
  const int changed = e2e::FindLine(lines, "*** CHANGED SETTING(S) ***");
  EXPECT_GE(changed, 0) << e2e::Joined(lines);
  EXPECT_GT(e2e::FindLine(lines, "   Tab setting:  4 character(s)", changed), changed)
      << e2e::Joined(lines);
  const int editor = e2e::FindLine(lines, "Accessed USERS editor");
  EXPECT_GT(editor, changed) << e2e::Joined(lines);
  EXPECT_GT(e2e::FindLine(lines, "2 user(s) expelled", editor), editor) << e2e::Joined(lines);
  for (const std::string& line : lines) EXPECT_EQ(line.find("Secret7"), std::string::npos) << line;
}

}  // namespace
