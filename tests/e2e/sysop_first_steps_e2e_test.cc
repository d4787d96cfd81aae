// A new SysOp's first steps with the real veko binary on a copy of the demo
// board: the command line's --help, --version and an unknown option; the
// demo SysOp's first log-on at the console, which sets his password; a
// caller's private mail to him; the SYSTEM menu's USERS editor giving that
// caller more time.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "demo_board.h"
#include "e2e_support.h"
#include "testing/pty_process.h"
#include "users/password_hash.h"
#include "users/user_record.h"

namespace {

using e2e::BoardDir;
using e2e::kWait;
using e2e::OutputCursor;
using testing_support::PtyProcess;

constexpr char kSysopPassword[] = "Chosen1";

TEST(SysopFirstStepsE2eTest, HelpAndVersionAnswerOnStandardOutputWithoutStartingTheBoard) {
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    const char* out;  // the start of standard output
    const char* err;  // a part of standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: veko [--maintenance] /SWITCH...\n", ""},
      {{"/RU", "--help", "/DE"}, 0, "Usage: veko", ""},
      {{"--version"}, 0, "veko (VEKO for Linux) 2.47.C\n", ""},
      {{"--maintenance", "--version"}, 0, "veko (VEKO for Linux) 2.47.C\n", ""},
      {{"/RU", "--bogus"}, 2, "", "veko: unrecognized option '--bogus'\nTry 'veko --help'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " ... " + c.arguments.back());
    BoardDir dir;
    const e2e::CommandResult result = e2e::RunCommand(VEKO_BINARY, c.arguments, dir.path());
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out.substr(0, std::string(c.out).size()), c.out) << result.out;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    if (c.err[0] == '\0') {
      EXPECT_EQ(result.err, "");
    }
    EXPECT_FALSE(dir.Exists("node.log")) << "the board was started";
    EXPECT_FALSE(dir.Exists("screen.log")) << "the board was started";
  }

  BoardDir dir;
  const std::string help = e2e::RunCommand(VEKO_BINARY, {"--help"}, dir.path()).out;
  // Every switch, also those the syntax screen leaves out, and every option.
  for (const char* name :
       {"/?",          "/AN", "/BL",           "/CA",    "/CO",      "/DA", "/DE", "/DO", "/DL",
        "/E7",         "/ER", "/FL",           "/HA",    "/HE",      "/IG", "/LP", "/MA", "/NU",
        "/OP",         "/PU", "/RA",           "/RE",    "/RU",      "/RX", "/S2", "/SK", "/SO",
        "/ST",         "/SU", "/TH",           "/TX",    "/US",      "/MO", "/NO", "/SH", "/SY",
        "/MM-DD-YYYY", "/LI", "--maintenance", "--help", "--version"}) {
    EXPECT_NE(help.find("\n  " + std::string(name)), std::string::npos) << name;
  }
  EXPECT_NE(help.find("Exit status:"), std::string::npos);
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

// The demo ships its SysOp, the SYSOP= name of VEKO.INI, with level 999 and
// no password.
TEST(SysopFirstStepsE2eTest, TheDemoShipsItsSysOpAsAUserWithoutAPassword) {
  const std::filesystem::path demo = std::filesystem::path(VEKO_SOURCE_DIR) / "demo";
  ASSERT_EQ(std::filesystem::file_size(demo / "USER.LOG"),
            static_cast<std::uintmax_t>(users::kUserRecordSize));
  BoardDir dir;
  e2e::CopyDemoBoard(dir, 1);
  const std::string bytes = dir.Read("USER.LOG");
  const core::UserRecord sysop =
      users::DecodeUserRecord(reinterpret_cast<const unsigned char*>(bytes.data()));
  EXPECT_EQ(sysop.version, 2);
  EXPECT_EQ(sysop.deleted, 0);
  EXPECT_EQ(sysop.first_name + " " + sysop.last_name, "Demo SysOp");
  EXPECT_NE(dir.Read("VEKO.INI").find("SYSOP=Demo SysOp\r\n"), std::string::npos);
  EXPECT_EQ(sysop.password, "");
  EXPECT_EQ(sysop.security_level, 999);
  EXPECT_EQ(sysop.access_level, 1440);
  // The demo's messages from and to him carry his UserId.
  EXPECT_EQ(sysop.user_id, "DSBB0001");
  EXPECT_NE(dir.Read("MAIN.HDR").find("DSBB0001GHAR1111Demo SysOp"), std::string::npos);
  // INDEX.LOG as a rebuild makes it: the D block starts at record 1.
  std::string index;
  for (int letter = 0; letter < 26; ++letter) index += letter <= 3 ? "1\r\n" : "2\r\n";
  EXPECT_EQ(dir.Read("INDEX.LOG"), index);
}

struct DemoBoard {
  DemoBoard() : port(e2e::UnusedTcpPort()) { e2e::CopyDemoBoard(dir, port); }
  int port;
  BoardDir dir;

  core::UserRecord User(int number) const {
    const std::string bytes = dir.Read("USER.LOG");
    const std::size_t at = static_cast<std::size_t>(number - 1) * users::kUserRecordSize;
    EXPECT_GE(bytes.size(), at + users::kUserRecordSize);
    if (bytes.size() < at + users::kUserRecordSize) return {};
    return users::DecodeUserRecord(reinterpret_cast<const unsigned char*>(bytes.data() + at));
  }
};

// The SysOp at the console from READY to the MAIN menu.
testing::AssertionResult SysopLogsOn(PtyProcess& veko, OutputCursor& console) {
  if (auto shown = console.Answer("Local (CR), Quit (ESC)", "\r"); !shown) return shown;
  if (auto shown = console.Answer("First name:  ", "Demo\r"); !shown) return shown;
  if (auto shown = console.Answer(" Last name:  ", "SysOp\r"); !shown) return shown;
  if (auto shown = console.Answer("  Password:  ", std::string(kSysopPassword) + "\r"); !shown)
    return shown;
  return e2e::OnToMainMenu(veko, console);
}

// From the MAIN menu's prompt through the SYSTEM menu's Quit to the end of the run.
testing::AssertionResult SysopLogsOff(PtyProcess& veko, OutputCursor& console) {
  veko.Send("q\r");
  if (auto shown = console.Answer("Main (CR), Log, Users, Hold, DOS, Quit (ESC)", "q\r"); !shown)
    return shown;
  if (auto shown = console.Answer("Log off (y/N)?", "y\r"); !shown) return shown;
  return console.Expect("Thanks for calling!");
}

TEST(SysopFirstStepsE2eTest, TheSysOpSetsHisPasswordGetsPrivateMailAndGivesACallerMoreTime) {
  if (!std::filesystem::exists("/usr/bin/socat")) GTEST_SKIP() << "socat is not installed";
  DemoBoard board;

  // His first log-on at the console: the password he types becomes his.
  {
    PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
    ASSERT_TRUE(veko.started()) << veko.start_error();
    OutputCursor console(veko);
    ASSERT_TRUE(SysopLogsOn(veko, console));
    ASSERT_TRUE(SysopLogsOff(veko, console));
    EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
  }
  const core::UserRecord sysop = board.User(1);
  EXPECT_TRUE(users::IsHashed(sysop.password));
  EXPECT_TRUE(users::VerifyPassword(sysop.password, kSysopPassword));
  EXPECT_EQ(board.dir.Read("USER.LOG").find(kSysopPassword), std::string::npos);

  // A new caller on the line registers and writes to "sysop", privately.
  {
    PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
    ASSERT_TRUE(veko.started()) << veko.start_error();
    OutputCursor console(veko);
    ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
    PtyProcess caller("/usr/bin/socat",
                      {"-,raw,echo=0", "TCP:127.0.0.1:" + std::to_string(board.port)},
                      board.dir.path());
    ASSERT_TRUE(caller.started()) << caller.start_error();
    OutputCursor out(caller);
    ASSERT_TRUE(out.Answer("First name:  ", "Ada\r"));
    ASSERT_TRUE(out.Answer(" Last name:  ", "Lovelace\r"));
    ASSERT_TRUE(out.Answer("  Password:  ", "engine\r"));
    ASSERT_TRUE(out.Answer("Are you a NEW user (y/N)?", "y\r"));
    ASSERT_TRUE(out.Answer("Calling from (City & State):  ", "London\r"));
    ASSERT_TRUE(e2e::OnToMainMenu(caller, out));
    caller.Send("\r");  // MESSAGES
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "w\r"));
    ASSERT_TRUE(out.Answer("To:  ", "sysop\r"));
    ASSERT_TRUE(out.Expect("Send to:  Demo SysOp"));
    ASSERT_TRUE(out.Answer("Correct (y/N)?", "y\r"));
    ASSERT_TRUE(out.Answer("Re:  ", "More time\r"));
    ASSERT_TRUE(out.Expect("L-------+"));
    caller.Send("May I have two hours a day?\r");
    caller.Send("\x0b");  // Ctrl-K ends the text
    ASSERT_TRUE(out.Answer("Private, Remind, Quit (ESC)", "p\r"));
    ASSERT_TRUE(out.Expect("Message is PRIVATE"));
    ASSERT_TRUE(out.Answer("Public, Remind, Quit (ESC)", "\r"));
    ASSERT_TRUE(out.Answer("Send PRIVATE message to DEMO SYSOP (y/N)?", "y\r"));
    ASSERT_TRUE(out.Expect("Message # 4 sent"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "q\r"));
    ASSERT_TRUE(out.Answer("Quit (ESC)", "q\r"));
    ASSERT_TRUE(out.Answer("Log off (y/N)?", "y\r"));
    ASSERT_TRUE(out.Expect("Thanks for calling!"));
    caller.WaitExit(kWait);
    EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
  }
  EXPECT_NE(board.dir.Read("waiting/DSBB0001.wtg").find("May I have two hours a day?"),
            std::string::npos);
  ASSERT_EQ(board.User(2).first_name, "Ada");
  EXPECT_EQ(board.User(2).access_level, 60);

  // The SysOp reads the notice and gives her 120 minutes a day.
  {
    PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
    ASSERT_TRUE(veko.started()) << veko.start_error();
    OutputCursor console(veko);
    ASSERT_TRUE(console.Answer("Local (CR), Quit (ESC)", "\r"));
    ASSERT_TRUE(console.Answer("First name:  ", "demo\r"));
    ASSERT_TRUE(console.Answer(" Last name:  ", "sysop\r"));
    ASSERT_TRUE(console.Answer("  Password:  ", "CHOSEN1\r"));
    ASSERT_TRUE(console.Expect("You have electronic mail waiting:"));
    ASSERT_TRUE(console.Expect(" From:  Ada Lovelace"));
    ASSERT_TRUE(e2e::OnToMainMenu(veko, console));
    veko.Send("q\r");
    ASSERT_TRUE(console.Answer("Main (CR), Log, Users, Hold, DOS, Quit (ESC)", "u\r"));
    ASSERT_TRUE(console.Expect("User # 1 of 2 (SysOp)"));
    ASSERT_TRUE(console.Answer("Mass, Quit (ESC)", "2\r"));
    ASSERT_TRUE(console.Expect("Caller:  Ada Lovelace"));
    ASSERT_TRUE(console.Answer("Mass, Quit (ESC)", "a\r"));
    ASSERT_TRUE(console.Expect("ACCESS LEVELS"));
    ASSERT_TRUE(console.Expect("Current ACCESS LEVEL setting:  60"));
    ASSERT_TRUE(
        console.Answer("Enter new access level (0 - 1440), List (CR), Quit (ESC)", "120\r"));
    ASSERT_TRUE(console.Answer("Change setting to [ 120 ] (y/N)?", "y\r"));
    ASSERT_TRUE(console.Expect("Setting CHANGED"));
    ASSERT_TRUE(console.Answer("Mass, Quit (ESC)", "q\r"));  // the record is written on the way out
    ASSERT_TRUE(console.Answer("Main (CR), Log, Users, Hold, DOS, Quit (ESC)", "q\r"));
    ASSERT_TRUE(console.Answer("Log off (y/N)?", "y\r"));
    ASSERT_TRUE(console.Expect("Thanks for calling!"));
    EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
  }
  EXPECT_EQ(board.User(2).access_level, 120);
  const auto log = e2e::NodeLogLines(board.dir.Read("node.log"));
  EXPECT_GE(e2e::FindLine(log, "CHANGED SETTING(S) on Ada Lovelace (User # 2)"), 0)
      << e2e::Joined(log);
}

}  // namespace
