// The USERS editor at the console: who may open it, moving through the
// records, GO and LIST, the level changes through the change dialogue,
// delete and undelete, and the caller's own record afterwards.
#include "users/user_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "session/system_menu.h"
#include "testing/test_board.h"
#include "testing/user_scenario.h"

namespace users {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::Dialogue;
using testing_support::TestBoard;
using namespace users::fixture;

constexpr const char* kUsersPrompt =
    "Next (CR), Prior, #, Go, List, Access, Security, Delete, Mass, Quit (ESC)\n: ";
constexpr const char* kUndeletePrompt =
    "Next (CR), Prior, #, Go, List, Access, Security, Undelete, Mass, Quit (ESC)\n: ";

// Record 1 the SysOp on line, then three callers.
std::vector<core::UserRecord> Board4() {
  return {Leveled("Sam", "Sysop", 1440, 999), Leveled("Ann", "Able", 30, 10),
          Leveled("Mia", "Moss", 0, 20), Leveled("Zoe", "Zed", 60, 998)};
}

Dialogue& Shows(Dialogue& d, int number, int count, const std::string& tags = "") {
  return d.Expect("User # " + std::to_string(number) + " of " + std::to_string(count) + tags +
                  "\n\nUSERS\n\n");
}

TEST(UsersEditor, OnlyTheSysOpGetsInFromTheSystemMenu) {
  TestBoard t;
  PutCallerIn(t, Board4(), 4);  // a CoSysOp
  t.dialogue()
      .Expect("Main (CR), Log, Users, Hold, DOS, Quit (ESC)\n: ")
      .Type("u\r")
      .Expect("\nOnly the SysOp has access to the USERS editor\n")
      .Expect("Main (CR), Log, Users, Hold, DOS, Quit (ESC)\n: ")
      .Type("\r");
  EXPECT_EQ(t.RunStep([&] { session::SystemMenu(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_THAT(t.NodeLog(), Contains("Only the SysOp has access to the USERS editor"));
  EXPECT_THAT(t.NodeLog(), Not(Contains("Accessed USERS editor")));
}

TEST(UsersEditor, WalksThroughTheRecordsAndWrapsAround) {
  TestBoard t;
  PutCallerIn(t, Board4(), 1);
  Dialogue& d = t.dialogue();
  d.Expect("Main (CR), Log, Users, Hold, DOS, Quit (ESC)\n: ").Type("u\r");
  Shows(d, 1, 4, " (SysOp)").Expect(kUsersPrompt).Type("\r");
  Shows(d, 2, 4).Expect(kUsersPrompt).Type("n\r");
  Shows(d, 3, 4, " (Locked out)").Expect(kUsersPrompt).Type("+\r");
  Shows(d, 4, 4, " (CoSysOp)").Expect(kUsersPrompt).Type("\r");
  Shows(d, 1, 4, " (SysOp)").Expect(kUsersPrompt).Type("p\r");
  Shows(d, 1, 4, " (SysOp)").Expect(kUsersPrompt).Type("0\r");
  Shows(d, 1, 4, " (SysOp)").Expect(kUsersPrompt).Type("3\r");
  Shows(d, 3, 4, " (Locked out)").Expect(kUsersPrompt).Type("-\r");
  Shows(d, 2, 4).Expect(kUsersPrompt).Type("9999\r");
  Shows(d, 1, 4, " (SysOp)").Expect(kUsersPrompt).Type("-2\r");
  Shows(d, 1, 4, " (SysOp)")
      .Expect(kUsersPrompt)
      .Type("\x1b")
      .Expect("Main (CR), Log, Users, Hold, DOS, Quit (ESC)\n: ")
      .Type("m\r");
  const std::string before = t.ReadFile("USER.LOG");
  EXPECT_EQ(t.RunStep([&] { session::SystemMenu(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_EQ(t.ReadFile("USER.LOG"), before);
  EXPECT_THAT(t.NodeLog(), Contains("Accessed USERS editor"));
  // The record shown is another user's, seen as if he had just logged on.
  EXPECT_THAT(t.console().transcript(), HasSubstr("            Caller:  Mia Moss\n"));
}

TEST(UsersEditor, ChangesLevelsDeletesAndUndeletesByteExact) {
  TestBoard t;
  t.ChangeSettings([](core::Settings& s) {
    s.new_user_security = 5;
    s.new_user_access = 45;
  });
  std::vector<core::UserRecord> users = Board4();
  PutCallerIn(t, users, 1);
  users[0].last_on_date = kToday;
  Dialogue& d = t.dialogue();
  Shows(d, 1, 4, " (SysOp)").Expect(kUsersPrompt).Type("2\r");
  Shows(d, 2, 4)
      .Expect(kUsersPrompt)
      .Type("s\r")
      .Expect("SECURITY LEVELS")
      .Expect(
          "Current SECURITY LEVEL setting:  10\n\n"
          "Enter new security level (0 - 999), List (CR), Quit (ESC)\n: ")
      .Type("1500\r")
      .Expect("Change setting to [ 1500 ] (y/N)?  ")
      .Type("y\r");
  Shows(d, 2, 4)
      .Expect(kUsersPrompt)
      .Type("a\r")
      .Expect("ACCESS LEVELS")
      .Expect(
          "Current ACCESS LEVEL setting:  30\n\n"
          "Enter new access level (0 - 1440), List (CR), Quit (ESC)\n: ")
      .Type("x\r")
      .Expect("\nSetting must be a NUMBER\n")
      .Expect("(0 - 1440), List (CR), Quit (ESC)\n: ")
      .Type("90\r")
      .Expect("(y/N)?  ")
      .Type("y\r");
  Shows(d, 2, 4).Expect(kUsersPrompt).Type("n\r");
  Shows(d, 3, 4, " (Locked out)").Expect(kUsersPrompt).Type("d\r").Expect("\nDELETED user # 3\n");
  Shows(d, 3, 4, " (Deleted) (Locked out)").Expect(kUndeletePrompt).Type("n\r");
  Shows(d, 4, 4, " (CoSysOp)").Expect(kUsersPrompt).Type("d\r").Expect("\nDELETED user # 4\n");
  Shows(d, 4, 4, " (Deleted) (CoSysOp)")
      .Expect(kUndeletePrompt)
      .Type("u\r")
      .Expect("\nUNDELETED user # 4\n");
  Shows(d, 4, 4, " (CoSysOp)").Expect(kUsersPrompt).Type("q\r");
  EXPECT_EQ(t.RunStep([&] { UsersEditor(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());

  users[1].security_level = 5;  // 1500 is out of range: the new-user security
  users[1].access_level = 90;
  users[2].deleted = -1;
  EXPECT_EQ(t.ReadFile("USER.LOG"), Bytes(users));
  const std::vector<std::string> log = t.NodeLog();
  EXPECT_THAT(log, Contains("CHANGED SETTING(S) on Ann Able (User # 2)"));
  EXPECT_THAT(log, Contains("DELETED user # 3"));
  EXPECT_THAT(log, Contains("UNDELETED user # 4"));
}

TEST(UsersEditor, GoFindsTheBlockOfALetterInTheIndex) {
  struct Case {
    bool index;
    int expected;
    const char* tags;
  } cases[] = {{true, 3, " (Locked out)"}, {false, 1, " (SysOp)"}};
  for (const Case& c : cases) {
    TestBoard t;
    PutCallerIn(t, Board4(), 1);
    if (c.index) {
      // A block starts at 2, M at 3, Z at 4.
      std::vector<int> entries(26, 4);
      entries[0] = 2;
      for (int k = 1; k <= 12; ++k) entries[k] = 3;
      t.WriteFile("INDEX.LOG", IndexText(entries));
    }
    Dialogue& d = t.dialogue();
    Shows(d, 1, 4, " (SysOp)")
        .Expect(kUsersPrompt)
        .Type("g\r")
        .Expect("\nGO\n\nEnter user number or letter to go to, List (CR), Quit (ESC)\n: ")
        .Type("m\r");
    Shows(d, c.expected, 4, c.tags)
        .Expect(kUsersPrompt)
        .Type("g\r")
        .Expect("List (CR), Quit (ESC)\n: ")
        .Type("\x1b");
    Shows(d, c.expected, 4, c.tags).Expect(kUsersPrompt).Type("\x1b");
    EXPECT_EQ(t.RunStep([&] { UsersEditor(t.board()); }), -1);
    EXPECT_TRUE(t.dialogue().done()) << c.index;
  }
}

constexpr const char* kListPrompt =
    "\nLIST\n\nEnter user number or letter to begin list at, Levels (CR), Quit (ESC)\n: ";

TEST(UsersEditor, ListsFromANumberOrOneLevel) {
  TestBoard t;
  std::vector<core::UserRecord> users = Board4();
  users.push_back(Leveled("Bea", "Boss", 1440, 999));
  PutCallerIn(t, users, 1);
  Dialogue& d = t.dialogue();
  Shows(d, 1, 5, " (SysOp)")
      .Expect(kUsersPrompt)
      .Type("l\r")
      .Expect(kListPrompt)
      .Type("3\r")
      .Expect(
          "\nUser # 3:  Mia Moss (Locked out)\n"
          "User # 4:  Zoe Zed (CoSysOp)\n"
          "User # 5:  Bea Boss (SysOp)\n")
      .Expect("Press any key to continue ")
      .Type("x");
  Shows(d, 1, 5, " (SysOp)")
      .Expect(kUsersPrompt)
      .Type("l\r")
      .Expect(kListPrompt)
      .Type("\r")
      .Expect("\nLEVELS\n\nSecurity (CR), Access, Quit (ESC)\n: ")
      .Type("\r")
      .Expect("\nEnter SECURITY level to list (0 - 999), View (CR), Quit (ESC)\n: ")
      .Type("999\r")
      .Expect(
          "\nListing SECURITY level 999 users\n"
          "\nUser # 1:  Sam Sysop (SysOp)\n"
          "User # 5:  Bea Boss (SysOp)\n"
          "\n2 user(s) listed\n")
      .Expect("Press any key to continue ")
      .Type("x")
      .Expect("Security (CR), Access, Quit (ESC)\n: ")
      .Type("a\r")
      .Expect("Enter ACCESS level to list (0 - 1440), View (CR), Quit (ESC)\n: ")
      .Type("\x1b")
      .Expect("Security (CR), Access, Quit (ESC)\n: ")
      .Type("a\r")
      .Expect("Enter ACCESS level to list (0 - 1440), View (CR), Quit (ESC)\n: ")
      .Type("7\r")
      .Expect("\nListing ACCESS level 7 users\n\n0 user(s) listed\n")
      .Expect("Security (CR), Access, Quit (ESC)\n: ")
      .Type("x\r")  // the kind chosen last
      .Expect("Enter ACCESS level to list")
      .Type("q\r")
      .Expect(kListPrompt)
      .Type("\x1b");
  Shows(d, 1, 5, " (SysOp)").Expect(kUsersPrompt).Type("\x1b");
  EXPECT_EQ(t.RunStep([&] { UsersEditor(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  const std::vector<std::string> log = t.NodeLog();
  EXPECT_THAT(log, Contains("3 user(s) listed"));
  EXPECT_THAT(log, Contains("2 user(s) listed"));
  EXPECT_THAT(log, Contains("Listing ACCESS level 7 users"));
}

TEST(UsersEditor, ListPagesWithTheSysOpsScreenLength) {
  TestBoard t;
  std::vector<core::UserRecord> users = Board4();
  users[0].screen_length = 2;
  users.push_back(Leveled("Bea", "Boss", 1440, 999));
  PutCallerIn(t, users, 1);
  Dialogue& d = t.dialogue();
  Shows(d, 1, 5, " (SysOp)")
      .Expect(kUsersPrompt)
      .Type("l\r")
      .Expect(kListPrompt)
      .Type("1\r")
      .Expect("User # 2:  Ann Able\n")
      .Expect("More (CR), Nonstop (SPACE), Abort (ESC) ")
      .Type("\r")
      .Expect("User # 4:  Zoe Zed (CoSysOp)\n")
      .Expect("More (CR), Nonstop (SPACE), Abort (ESC) ")
      .Type("a");
  // Aborted at the More prompt: no pause, straight back to the editor.
  Shows(d, 1, 5, " (SysOp)").Expect(kUsersPrompt).Type("\x1b");
  EXPECT_EQ(t.RunStep([&] { UsersEditor(t.board()); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("Press any key")));
  EXPECT_THAT(t.NodeLog(), Contains("4 user(s) listed"));
}

TEST(UsersEditor, LeavingReadsTheCallersOwnRecordBack) {
  // Left by escape, or by the end of the run when the input time runs out.
  for (const bool escape : {true, false}) {
    TestBoard t;
    PutCallerIn(t, Board4(), 1);
    Dialogue& d = t.dialogue();
    Shows(d, 1, 4, " (SysOp)")
        .Expect(kUsersPrompt)
        .Type("a\r")
        .Expect("Enter new access level (0 - 1440)")
        .Type("1000\r")
        .Expect("(y/N)?  ")
        .Type("y\r");
    Shows(d, 1, 4, " (SysOp)").Expect(kUsersPrompt).Type("2\r");
    Shows(d, 2, 4).Expect(kUsersPrompt);
    if (escape) d.Type("\x1b");
    EXPECT_EQ(t.RunStep([&] { UsersEditor(t.board()); }), escape ? -1 : 0);
    const core::CallState& call = t.board().call;
    EXPECT_EQ(call.user.first_name, "Sam") << escape;
    EXPECT_EQ(call.user.access_level, 1000) << escape;
    EXPECT_EQ(call.user_number, 1);
    EXPECT_EQ(StoredUsers(t)[0].access_level, 1000);
  }
}

}  // namespace
}  // namespace users
