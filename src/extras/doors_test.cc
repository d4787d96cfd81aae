// Doors, the DOS shell, the hold and the daily batch in-process: DOORS.INI
// scans, the DOORS.BAT argument vector, the drop files, each refusal, the
// password gates and the two kinds of hold.
#include "extras/doors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "extras/drop_files.h"
#include "extras/extras_menus.h"
#include "logs/node_log.h"
#include "store/line_files.h"
#include "testing/test_board.h"

namespace extras {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

constexpr const char* kDoorPrompt = "Enter door number, List (CR), Quit (ESC)\n: ";
constexpr const char* kHoldPrompt =
    "Enter number of minutes to hold (1 - 99), Indefinately (CR), Quit (ESC)\n: ";

constexpr const char* kDoorsIni =
    "DOORS_TEXT=Games for everybody\r\n"
    "DOORS_NAME=Guess the Number\r\n"
    "DOORS_CODE=1\r\n"
    "DOORS_SECURITY=50\r\n"
    "DOORS_TEXT=For the staff\r\n"
    "DOORS_NAME=Staff Board\r\n"
    "DOORS_CODE=STAFF\r\n"
    "DOORS_SECURITY=0\r\n"
    "DOORS_PASSWORD=Secret\r\n"
    "DOORS_NAME=Locked Vault\r\n"
    "DOORS_CODE=VAULT\r\n"
    "END_OF_DOORS=\r\n"
    "DOORS_NAME=After the end\r\n";

// The caller of the door interface's example: John Smith, record 12, 60
// minutes a day with 45 left, level 10, on the line at 2400.
void CallerOfTheExample(TestBoard& t) {
  t.LogOnForTest(false);
  core::CallState& call = t.board().call;
  call.first_name = "John";
  call.last_name = "Smith";
  call.user_number = 12;
  call.line_speed = "2400";
  call.user.access_level = 60;
  call.user.minutes_today = 15;
  call.user.security_level = 10;
}

int RunIn(TestBoard& t, const std::function<void()>& operation) {
  const int code = t.RunStep(operation);
  EXPECT_TRUE(t.dialogue().done());
  logs::FlushNodeLog(t.board(), false);
  return code;
}

TEST(DoorsCommandLine, TheExamplesByteForByte) {
  TestBoard t;
  CallerOfTheExample(t);
  EXPECT_EQ(DoorsCommandLine(t.board(), "3"), "doors.bat 3 1 2400 12 John Smith 60 10 45  0 -1");

  // A network caller (level -1) not in USER.LOG, at the console.
  TestBoard local;
  CallerOfTheExample(local);
  core::CallState& call = local.board().call;
  call.remote = false;
  call.local_mode = true;
  call.user_number = 0;
  call.user.security_level = -1;
  EXPECT_EQ(DoorsCommandLine(local.board(), "GAME"),
            "doors.bat GAME 1 2400 0 John Smith 60-1 45 -1  0");
}

TEST(Doors, ACallerPicksADoorWhichRunsWithItsDropFiles) {
  TestBoard t;
  CallerOfTheExample(t);
  t.WriteFile("DOORS.INI", kDoorsIni);
  t.WriteFile("doors.bat", "exit 0\n");
  std::string door_sys, door32_sys;
  t.runner().child = [&](const platform::ChildLaunch&, platform::Port*) {
    door_sys = t.ReadFile("door.sys");
    door32_sys = t.ReadFile("door32.sys");
    return platform::ChildOutcome{};
  };
  t.dialogue().Expect(kDoorPrompt).Type("9\r").Expect(kDoorPrompt).Type("1\r");
  EXPECT_EQ(RunIn(t, [&] { DoorsMenu(t.board()); }), -1);

  const std::string shown = t.console().transcript();
  EXPECT_THAT(shown,
              HasSubstr("Games for everybody\n\n  1.  Guess the Number\n  2.  Locked Vault\n\n"
                        "DOORS\n\n"));
  EXPECT_THAT(shown, Not(HasSubstr("Staff")));
  EXPECT_THAT(shown, HasSubstr(": 9 \n\nDOOR [ 9 ] is not available\n"));
  EXPECT_THAT(shown, HasSubstr("\nOpening DOOR\n"));
  EXPECT_THAT(shown, HasSubstr("\nClosed DOOR\n"));

  ASSERT_EQ(t.runner().calls.size(), 1u);
  const auto& call = t.runner().calls[0];
  EXPECT_TRUE(call.had_line);
  EXPECT_EQ(call.launch.rows, 24);
  EXPECT_EQ(call.launch.columns, 80);
  EXPECT_THAT(call.launch.args, ElementsAre((t.dir() / "doors.bat").string(), "1", "1", "2400",
                                            "12", "John", "Smith", "60", "10", "45", "0", "-1"));

  // The drop files were there while the door ran, and only then.
  EXPECT_FALSE(t.Exists("door.sys"));
  EXPECT_FALSE(t.Exists("door32.sys"));
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = door_sys.find("\r\n", at)) != std::string::npos;
       at = end + 2)
    lines.push_back(door_sys.substr(at, end - at));
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0], "COM1:");
  EXPECT_EQ(lines[1], "2400");
  EXPECT_EQ(lines[9], "John Smith");
  EXPECT_EQ(lines[13], "");  // the password is never handed out
  EXPECT_EQ(lines[14], "10");
  EXPECT_EQ(lines[18], "45");
  EXPECT_EQ(lines[25], "12");
  EXPECT_EQ(door32_sys,
            "1\r\n0\r\n2400\r\nVEKO Version 2.47.C\r\n12\r\nJohn Smith\r\nJohn Smith\r\n"
            "10\r\n45\r\n1\r\n1\r\n");

  const auto log = t.NodeLog();
  EXPECT_THAT(log, Contains("Displayed DOORS list"));
  EXPECT_THAT(log, Contains("DOOR [ 9 ] is not available"));
  EXPECT_THAT(log, Contains("Selected GUESS THE NUMBER door"));
  EXPECT_THAT(log, Contains(testing::StartsWith("Opening DOOR on ")));
  EXPECT_THAT(log, Contains(testing::StartsWith("Closed DOOR on ")));
  EXPECT_THAT(log, Contains(testing::StartsWith("Elapsed time: ")));
}

// On a line above 1 the drop files are the line's own, in its folder, with
// its number as their node; DOORS.BAT is told the line and the folder.
TEST(Doors, OnLineThreeTheDropFilesAreInTheLinesFolderWithItsNode) {
  TestBoard t("/RU /SH /LI:3");
  CallerOfTheExample(t);
  t.board().line.number = 3;
  ASSERT_EQ(store::PrepareLineFiles(t.board()), 0);
  t.WriteFile("doors.bat", "exit 0\n");
  std::string door_sys, door32_sys;
  t.runner().child = [&](const platform::ChildLaunch&, platform::Port*) {
    EXPECT_FALSE(t.Exists("door.sys"));
    door_sys = t.ReadFile("line3/door.sys");
    door32_sys = t.ReadFile("line3/door32.sys");
    return platform::ChildOutcome{};
  };
  RunIn(t, [&] { OpenDoor(t.board(), "1"); });
  ASSERT_EQ(t.runner().calls.size(), 1u);
  EXPECT_THAT(t.runner().calls[0].launch.environment,
              testing::IsSupersetOf({std::pair<std::string, std::string>{"VEKO_LINE", "3"},
                                     {"VEKO_LINE_DIR", (t.dir() / "line3").string()}}));
  EXPECT_THAT(door_sys, testing::StartsWith("COM1:\r\n2400\r\n8\r\n3\r\n2400\r\n"));
  EXPECT_THAT(door32_sys, testing::EndsWith("\r\n1\r\n3\r\n"));
  EXPECT_FALSE(t.Exists("line3/door.sys"));
  EXPECT_FALSE(t.Exists("line3/door32.sys"));
}

// The DOORS command's whole screen and log on a short page: the list with
// its More prompts, the list again, a number not there, a wrong password.
TEST(Doors, TheScreensByteForByte) {
  TestBoard t;
  CallerOfTheExample(t);
  t.board().call.user.screen_length = 3;
  t.WriteFile("DOORS.INI", kDoorsIni);
  t.dialogue()
      .Whenever("Abort (ESC)", "x")
      .Expect(kDoorPrompt)
      .Type("\r")
      .Expect(kDoorPrompt)
      .Type("7\r")
      .Expect(kDoorPrompt)
      .Type("2\r")
      .Expect("Please enter DOOR password:  ")
      .Type("wrong\r")
      .Expect(kDoorPrompt)
      .Type("q\r");
  EXPECT_EQ(RunIn(t, [&] { DoorsMenu(t.board()); }), -1);
  EXPECT_EQ(t.console().transcript(),
            "Games for everybody\n"
            "\n"
            "  1.  Guess the Number\n"
            "  2.  Locked Vault\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                         "
            "More (CR), Nonstop (SPACE), Abort (ESC)                                         \n"
            "DOORS\n"
            "\n"
            "Enter door number, List (CR), Quit (ESC)\n"
            ":  \n"
            "Games for everybody\n"
            "\n"
            "  1.  Guess the Number\n"
            "  2.  Locked Vault\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                         "
            "More (CR), Nonstop (SPACE), Abort (ESC)                                         \n"
            "DOORS\n"
            "\n"
            "Enter door number, List (CR), Quit (ESC)\n"
            ": 7 \n"
            "\n"
            "DOOR [ 7 ] is not available\n"
            "\n"
            "DOORS\n"
            "\n"
            "Enter door number, List (CR), Quit (ESC)\n"
            ": 2 \n"
            "\n"
            "*** This DOOR is PASSWORD PROTECTED ***\n"
            "\n"
            "Please enter DOOR password:  ***** \n"
            "\n"
            "Password [ ***** ] INCORRECT!\n"
            "\n"
            "DOOR [ 2 ] is not available\n"
            "\n"
            "DOORS\n"
            "\n"
            "Enter door number, List (CR), Quit (ESC)\n"
            ": q \n");
  EXPECT_THAT(
      t.NodeLog(),
      ElementsAre("Displayed DOORS list", "Displayed DOORS list", "DOOR [ 7 ] is not available",
                  "Requested DOORS_PASSWORD for access to:", "[ Locked Vault ]",
                  "Password [  ] INCORRECT!", "DOOR [ 2 ] is not available"));
}

TEST(Doors, APasswordInForceProtectsOnlyTheDoorsAfterIt) {
  TestBoard t;
  CallerOfTheExample(t);
  t.WriteFile("DOORS.INI", kDoorsIni);
  t.WriteFile("doors.bat", "exit 0\n");
  t.dialogue()
      .Expect(kDoorPrompt)
      .Type("2\r")
      .Expect("Please enter DOOR password:  ")
      .Type("wrong\r")
      .Expect(kDoorPrompt)
      .Type("2\r")
      .Expect("Please enter DOOR password:  ")
      .Type("secret\r");
  EXPECT_EQ(RunIn(t, [&] { DoorsMenu(t.board()); }), -1);
  ASSERT_EQ(t.runner().calls.size(), 1u);
  EXPECT_EQ(t.runner().calls[0].launch.args[1], "VAULT");
  EXPECT_THAT(t.console().transcript(), HasSubstr("INCORRECT!\n\nDOOR [ 2 ] is not available\n"));

  // The scan before ended with the password in force; this one starts
  // without it, so door 1 asks nothing.
  t.dialogue().Expect(kDoorPrompt).Type("1\r");
  EXPECT_EQ(RunIn(t, [&] { DoorsMenu(t.board()); }), -1);
  ASSERT_EQ(t.runner().calls.size(), 2u);
  EXPECT_EQ(t.runner().calls[1].launch.args[1], "1");
}

TEST(Doors, WrongDoorPasswordsCountForTheWholeCall) {
  TestBoard t;
  CallerOfTheExample(t);
  t.WriteFile("DOORS.INI", kDoorsIni);
  t.dialogue()
      .Expect(kDoorPrompt)
      .Type("2\r")
      .Expect("Please enter DOOR password:  ")
      .Type("one\r")
      .Expect(kDoorPrompt)
      .Type("2\r")
      .Expect("Please enter DOOR password:  ")
      .Type("two\r")
      .Expect(kDoorPrompt)
      .Type("q\r");
  EXPECT_EQ(RunIn(t, [&] { DoorsMenu(t.board()); }), -1);
  t.dialogue()
      .Expect(kDoorPrompt)
      .Type("2\r")
      .Expect("Please enter DOOR password:  ")
      .Type("three\r");
  EXPECT_NE(t.RunStep([&] { DoorsMenu(t.board()); }), -1);
  EXPECT_THAT(t.console().transcript(), HasSubstr("SECURITY VIOLATION"));
  EXPECT_TRUE(t.runner().calls.empty());
}

TEST(Doors, TheStaffSeeTheirDoorAndTheSysOpPassesThePassword) {
  TestBoard t;
  CallerOfTheExample(t);
  t.board().call.user.security_level = 999;
  t.WriteFile("DOORS.INI", kDoorsIni);
  t.WriteFile("doors.bat", "exit 0\n");
  t.dialogue().Expect(kDoorPrompt).Type("3\r");
  EXPECT_EQ(RunIn(t, [&] { DoorsMenu(t.board()); }), -1);
  EXPECT_THAT(t.console().transcript(), HasSubstr("  2.  Staff Board\n  3.  Locked Vault\n"));
  ASSERT_EQ(t.runner().calls.size(), 1u);
  EXPECT_EQ(t.runner().calls[0].launch.args[1], "VAULT");
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("PASSWORD PROTECTED")));
}

TEST(Doors, Refusals) {
  {
    TestBoard t;
    CallerOfTheExample(t);
    t.ChangeSettings([](core::Settings& s) { s.security_to_open_doors = 11; });
    EXPECT_EQ(RunIn(t, [&] { DoorsMenu(t.board()); }), -1);
    EXPECT_EQ(t.console().transcript(),
              "\nCan't open DOORS - Your security level isn't high enough\n");
    EXPECT_THAT(t.NodeLog(),
                ElementsAre("Can't open DOORS - Your security level isn't high enough"));
  }
  {
    TestBoard t;
    CallerOfTheExample(t);
    t.WriteFile("DOORS.INI", "DOORS_SECURITY=500\r\nDOORS_NAME=Hidden\r\nDOORS_CODE=H\r\n");
    t.dialogue().Expect(kDoorPrompt).Type("1\r").Expect(kDoorPrompt).Type("\x1b");
    EXPECT_EQ(RunIn(t, [&] { DoorsMenu(t.board()); }), -1);
    EXPECT_THAT(t.console().transcript(), testing::StartsWith("\nNo DOORS available\n\nDOORS\n"));
    EXPECT_THAT(t.NodeLog(), Contains("No DOORS available"));
    EXPECT_TRUE(t.runner().calls.empty());
  }
}

TEST(Doors, FiveMinutesLeftIsTooLittleUnlessForTheStaff) {
  struct Case {
    int minutes_today, level;
    bool opens;
  } cases[] = {{54, 10, true}, {55, 10, false}, {60, 998, true}};
  for (const Case& c : cases) {
    TestBoard t;
    CallerOfTheExample(t);
    t.board().call.user.minutes_today = c.minutes_today;
    t.board().call.user.security_level = c.level;
    t.WriteFile("doors.bat", "exit 0\n");
    RunIn(t, [&] { OpenDoor(t.board(), "1"); });
    EXPECT_EQ(t.runner().calls.size(), c.opens ? 1u : 0u) << c.minutes_today;
    EXPECT_EQ(t.console().transcript() == "\nINSUFFICIENT TIME REMAINING\n", !c.opens)
        << c.minutes_today;
  }
}

TEST(Doors, ACallerLostInTheDoorEndsTheCallAndLeavesNoDropFile) {
  TestBoard t;
  CallerOfTheExample(t);
  t.WriteFile("doors.bat", "exit 0\n");
  t.runner().child = [&](const platform::ChildLaunch&, platform::Port*) {
    EXPECT_TRUE(t.Exists("door.sys"));
    t.port().carrier = false;
    return platform::ChildOutcome{.exit_status = 129, .carrier_lost = true};
  };
  EXPECT_NE(t.RunStep([&] { OpenDoor(t.board(), "1"); }), -1);
  EXPECT_FALSE(t.Exists("door.sys"));
  EXPECT_FALSE(t.Exists("door32.sys"));
}

// The SysOp calling in, with a DOS password configured.
void SysopOnLine(TestBoard& t) {
  t.LogOnForTest(false);
  t.board().call.user.security_level = 999;
  t.ChangeSettings([](core::Settings& s) { s.sysop_dos_password = "SHELL"; });
  t.WriteFile("dos.bat", "exit 0\n");
}

TEST(DropToDos, RefusedToCallersAndLocally) {
  {
    TestBoard t;
    SysopOnLine(t);
    t.board().call.user.security_level = 998;
    RunIn(t, [&] { DropToDos(t.board()); });
    EXPECT_EQ(t.console().transcript(), "\nOnly the SysOp has access to the DOS command\n");
  }
  {
    TestBoard t;
    t.LogOnForTest(true);
    t.board().call.user.security_level = 999;
    RunIn(t, [&] { DropToDos(t.board()); });
    EXPECT_EQ(t.console().transcript(), "\nCan't DROP TO DOS from LOCAL mode\n");
    EXPECT_THAT(t.NodeLog(), ElementsAre("Can't DROP TO DOS from LOCAL mode"));
  }
  {
    TestBoard t;
    SysopOnLine(t);
    t.dialogue().Expect("Drop to DOS (y/N)?  ").Type("\r");
    RunIn(t, [&] { DropToDos(t.board()); });
    EXPECT_TRUE(t.runner().calls.empty());
  }
}

TEST(DropToDos, TheShellRunsAndThePasswordIsAskedAgainAfterIt) {
  TestBoard t;
  SysopOnLine(t);
  t.dialogue()
      .Expect("Drop to DOS (y/N)?  ")
      .Type("y\r")
      .Expect("Please enter DROP TO DOS password:  ")
      .Type("shell\r")
      .Expect("Returned from DOS\n")
      .Expect("Please enter RETURN FROM DOS password:  ")
      .Type("nope\r")
      .Expect("Please enter RETURN FROM DOS password:  ")
      .Type("SHELL\r");
  EXPECT_EQ(RunIn(t, [&] { DropToDos(t.board()); }), -1);
  ASSERT_EQ(t.runner().calls.size(), 1u);
  EXPECT_EQ(t.runner().calls[0].launch.args.size(), 1u);  // dos.bat without arguments
  EXPECT_TRUE(t.runner().calls[0].had_line);
  EXPECT_THAT(t.console().transcript(),
              HasSubstr("Password CORRECT!\n\nDropping to DOS - Type EXIT to return to VEKO\n"));
  const auto log = t.NodeLog();
  EXPECT_THAT(log, Contains(testing::StartsWith("Dropped to DOS on ")));
  EXPECT_THAT(log, Contains(testing::StartsWith("Returned from DOS on ")));
  EXPECT_THAT(log, Contains("[ Return from DOS ]"));
}

TEST(DropToDos, ThreeWrongReturnPasswordsEndTheCall) {
  TestBoard t;
  SysopOnLine(t);
  t.dialogue()
      .Expect("Drop to DOS (y/N)?  ")
      .Type("y\r")
      .Expect("Please enter DROP TO DOS password:  ")
      .Type("shell\r")
      .Whenever("Please enter RETURN FROM DOS password:  ", "x\r");
  EXPECT_NE(t.RunStep([&] { DropToDos(t.board()); }), -1);
  EXPECT_THAT(t.console().transcript(), HasSubstr("SECURITY VIOLATION"));
}

TEST(HoldSystem, TimedAndIndefiniteHolds) {
  TestBoard t;
  t.LogOnForTest(true);
  t.dialogue()
      // 150 holds for 9 minutes; a key ends it early.
      .Expect(kHoldPrompt)
      .Type("150\r")
      .Expect("On HOLD for 9 minute(s) - Press ESC to Quit\n")
      .Wait(60)
      .Type("x")
      // Enter holds until an abort key: another key does not end it.
      .Expect(kHoldPrompt)
      .Type("\r")
      .Expect("On HOLD indefinately - Press ESC to Quit\n")
      .Wait(30)
      .Type("x")
      .Wait(7200)
      .Type("\x1b")
      .Expect(kHoldPrompt)
      .Type("q\r");
  double started = 0, ended = 0;
  EXPECT_EQ(RunIn(t,
                  [&] {
                    started = t.clock().Monotonic();
                    HoldSystem(t.board());
                    ended = t.clock().Monotonic();
                  }),
            -1);
  EXPECT_GT(ended - started, 7290);
  const auto log = t.NodeLog();
  EXPECT_EQ(
      std::count_if(log.begin(), log.end(),
                    [](const std::string& l) { return l.rfind("Put system on HOLD on ", 0) == 0; }),
      2);
  EXPECT_EQ(std::count_if(
                log.begin(), log.end(),
                [](const std::string& l) { return l.rfind("Took system off HOLD on ", 0) == 0; }),
            2);
}

TEST(HoldSystem, ATimedHoldEndsByItself) {
  TestBoard t;
  t.LogOnForTest(true);
  t.dialogue()
      .Expect(kHoldPrompt)
      .Type("2\r")
      .Expect("On HOLD for 2 minute(s)")
      .Expect(kHoldPrompt)
      .Type("\x1b");
  double started = 0, ended = 0;
  EXPECT_EQ(RunIn(t,
                  [&] {
                    started = t.clock().Monotonic();
                    HoldSystem(t.board());
                    ended = t.clock().Monotonic();
                  }),
            -1);
  EXPECT_NEAR(ended - started, 120, 1);
}

TEST(RunDailyBatch, RunsDailyBatWithoutArguments) {
  TestBoard t;
  t.WriteFile("DAILY.BAT", "exit 0\n");
  RunIn(t, [&] { RunDailyBatch(t.board()); });
  ASSERT_EQ(t.runner().calls.size(), 1u);
  EXPECT_EQ(t.runner().calls[0].launch.args.size(), 1u);
  EXPECT_THAT(t.console().transcript(), HasSubstr("\nRunning DAILY.BAT... "));
  EXPECT_THAT(t.NodeLog(), Contains("Ran DAILY.BAT"));
}

}  // namespace
}  // namespace extras
