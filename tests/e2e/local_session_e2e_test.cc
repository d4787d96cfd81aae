// The real veko binary run by the SysOp at the console (a pty): a new caller
// registers, walks to the HELP screen and logs off; the same caller comes
// back the same day; an ANSI display file reaches the console rendered.
#include <gtest/gtest.h>

#include <string>

#include "e2e_support.h"
#include "testing/pty_process.h"

namespace {

using e2e::BoardDir;
using e2e::kWait;
using e2e::NodeLogLines;
using e2e::OutputCursor;
using testing_support::PtyProcess;

constexpr char kHello[] = "Hello from the board, caller.";
constexpr char kNewUser[] = "Welcome aboard, new caller.";

// The row of the screen that contains `text`; empty when none does.
std::string RowWith(const PtyProcess& veko, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (veko.ScreenRow(row).find(text) != std::string::npos) return veko.ScreenRow(row);
  }
  return "";
}

void WriteLogonFiles(const BoardDir& dir) {
  dir.Write("hello.blt", std::string(kHello) + "\r\n");
  dir.Write("newuser.blt", std::string(kNewUser) + "\r\n");
}

// From the READY menu through the registration of Ada Lovelace of London,
// up to the first file the log-on shows.
testing::AssertionResult RegisterAda(OutputCursor& out, const char* password) {
  if (auto shown = out.Answer("Local (CR), Quit (ESC)", "\r"); !shown) return shown;
  if (auto shown = out.Answer("First name:  ", "Ada\r"); !shown) return shown;
  if (auto shown = out.Answer(" Last name:  ", "Lovelace\r"); !shown) return shown;
  if (auto shown = out.Answer("  Password:  ", std::string(password) + "\r"); !shown) return shown;
  if (auto shown = out.Answer("Are you a NEW user (y/N)?", "y\r"); !shown) return shown;
  return out.Answer("Calling from (City & State):  ", "London\r");
}

// From the MAIN menu prompt to the end of the run.
testing::AssertionResult LogOff(OutputCursor& out) {
  if (auto shown = out.Answer("Quit (ESC)", "q\r"); !shown) return shown;
  if (auto shown = out.Answer("Log off (y/N)?", "y\r"); !shown) return shown;
  return out.Expect("Thanks for calling!");
}

// A first call, made only to leave Ada's record behind.
void RegisterAdaAndLogOff(const BoardDir& dir, const char* password) {
  PtyProcess veko(VEKO_BINARY, {"/RU"}, dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor out(veko);
  ASSERT_TRUE(RegisterAda(out, password));
  for (int pause = 0; pause < 3; ++pause)
    ASSERT_TRUE(out.Answer("Press any key to continue", "\r"));
  ASSERT_TRUE(out.Expect("MAIN"));
  ASSERT_TRUE(LogOff(out));
  ASSERT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
}

TEST(LocalSessionE2eTest, NewCallerRegistersAtTheConsoleSeesHelpAndLogsOff) {
  BoardDir dir;
  WriteLogonFiles(dir);
  PtyProcess veko(VEKO_BINARY, {"/RU"}, dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor out(veko);
  ASSERT_TRUE(out.Answer("Local (CR), Quit (ESC)", "\r"));
  ASSERT_TRUE(out.Answer("First name:  ", "Ada\r"));
  ASSERT_TRUE(out.Answer(" Last name:  ", "Lovelace\r"));
  ASSERT_TRUE(out.Answer("  Password:  ", "Secret7\r"));
  ASSERT_TRUE(out.Expect("Are you a NEW user (y/N)?"));
  // One star per typed character, and the password itself nowhere.
  EXPECT_EQ(RowWith(veko, "  Password:  "), "  Password:  *******");
  EXPECT_EQ(veko.Transcript().find("Secret7"), std::string::npos);
  veko.Send("y\r");
  ASSERT_TRUE(out.Answer("Calling from (City & State):  ", "London\r"));

  // The log-on files in their order, each held by its pause, then the
  // copyright screen with its own pause, the announcement and the menu.
  ASSERT_TRUE(out.Expect(kHello));
  ASSERT_TRUE(out.Answer("Press any key to continue", "\r"));
  ASSERT_TRUE(out.Expect(kNewUser));
  ASSERT_TRUE(out.Answer("Press any key to continue", "\r"));
  ASSERT_TRUE(out.Expect("Copyright"));
  ASSERT_TRUE(out.Answer("Press any key to continue", "\r"));
  ASSERT_TRUE(out.Expect("Logging NEW user"));
  ASSERT_TRUE(out.Expect("Granted 60 minute(s) access"));
  ASSERT_TRUE(out.Expect("MAIN"));

  ASSERT_TRUE(out.Answer("Quit (ESC)", "?\r"));
  ASSERT_TRUE(out.Expect("HELP"));
  ASSERT_TRUE(out.Expect("? = Displays this message"));
  ASSERT_TRUE(out.Answer("Press any key to continue", "\r"));
  ASSERT_TRUE(out.Expect("MAIN"));
  ASSERT_TRUE(LogOff(out));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
  EXPECT_TRUE(veko.TerminalRestored());
  EXPECT_EQ(veko.Transcript().find("aller #"), std::string::npos);  // no call number in local mode

  // One 200-byte record: the names with their CR, the password hashed.
  const std::string user_log = dir.Read("user.log");
  ASSERT_EQ(user_log.size(), 200u);
  EXPECT_EQ(user_log.substr(12, 4), "Ada\r");
  EXPECT_EQ(user_log.substr(38, 9), "Lovelace\r");
  EXPECT_EQ(user_log[64], '~');
  EXPECT_EQ(user_log.substr(90, 6), "London");
  EXPECT_EQ(user_log.find("Secret7"), std::string::npos);
  EXPECT_EQ(user_log.find("SECRET7"), std::string::npos);

  const std::string node_log = dir.Read("node.log");
  EXPECT_EQ(node_log.size() % 80, 0u);
  const auto lines = NodeLogLines(node_log);
  const int logged_in = e2e::FindLine(lines, "LOGGED IN as:  [ Ada Lovelace ]");
  EXPECT_GE(logged_in, 0) << e2e::Joined(lines);
  EXPECT_GT(e2e::FindLine(lines, "NOT FOUND in USER.LOG", logged_in), logged_in)
      << e2e::Joined(lines);
  EXPECT_GT(e2e::FindLine(lines, "Registered NEW user", logged_in), logged_in)
      << e2e::Joined(lines);
  EXPECT_GE(e2e::FindLine(lines, "Displayed HELP"), 0) << e2e::Joined(lines);
  EXPECT_GE(e2e::FindLine(lines, "Time used:  0 minute(s)"), 0) << e2e::Joined(lines);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("Secret7"), std::string::npos) << line;
    EXPECT_EQ(line.find("SECRET7"), std::string::npos) << line;
  }
}

// The same day, the caller types the names in another case; a wrong
// password is not a match and only brings the new-user question.
TEST(LocalSessionE2eTest, ReturningCallerIsFoundCaseBlindAndSkipsTheOnceADayFiles) {
  BoardDir dir;
  WriteLogonFiles(dir);
  RegisterAdaAndLogOff(dir, "Secret7");
  if (HasFatalFailure()) return;

  PtyProcess veko(VEKO_BINARY, {"/RU"}, dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor out(veko);
  ASSERT_TRUE(out.Answer("Local (CR), Quit (ESC)", "\r"));
  ASSERT_TRUE(out.Answer("First name:  ", "ADA\r"));
  ASSERT_TRUE(out.Answer(" Last name:  ", "lovelace\r"));
  ASSERT_TRUE(out.Answer("  Password:  ", "Secret8\r"));
  ASSERT_TRUE(out.Answer("Are you a NEW user (y/N)?", "n\r"));
  ASSERT_TRUE(out.Answer("First name:  ", "aDA\r"));
  ASSERT_TRUE(out.Answer(" Last name:  ", "LOVELACE\r"));
  ASSERT_TRUE(out.Answer("  Password:  ", "secret7\r"));
  const std::size_t after_password = out.position();
  ASSERT_TRUE(out.Expect("Granted 60 minute(s) access"));
  ASSERT_TRUE(out.Expect("MAIN"));
  EXPECT_EQ(veko.Transcript().find("NEW user", after_password), std::string::npos);
  ASSERT_TRUE(LogOff(out));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();

  const std::string& screen = veko.Transcript();
  EXPECT_EQ(screen.find(kHello), std::string::npos);    // once a day
  EXPECT_EQ(screen.find(kNewUser), std::string::npos);  // first call only
  EXPECT_EQ(screen.find("Logging NEW user"), std::string::npos);
  EXPECT_EQ(screen.find("Copyright"), std::string::npos);

  // Still one record, now on its second call.
  const std::string user_log = dir.Read("user.log");
  ASSERT_EQ(user_log.size(), 200u);
  EXPECT_EQ(user_log.substr(12, 4), "Ada\r");
  EXPECT_EQ(static_cast<unsigned char>(user_log[169]), 2);  // TimesOn
  const auto lines = NodeLogLines(dir.Read("node.log"));
  const int second_run =
      e2e::FindLine(lines, "Run started", e2e::FindLine(lines, "Run completed") + 1);
  ASSERT_GT(second_run, 0) << e2e::Joined(lines);
  const int not_found = e2e::FindLine(lines, "NOT FOUND in USER.LOG", second_run);
  EXPECT_GT(not_found, second_run) << e2e::Joined(lines);
  EXPECT_EQ(e2e::FindLine(lines, "NOT FOUND in USER.LOG", not_found + 1), -1) << e2e::Joined(lines);
  EXPECT_EQ(e2e::FindLine(lines, "Displayed HELLO.BLT", second_run), -1) << e2e::Joined(lines);
}

// An ANSI colour line in a display file reaches the console rendered: the
// terminal draws the text in bright yellow, with no escape text left on it.
TEST(LocalSessionE2eTest, AnsiLineOfADisplayFileReachesTheConsoleRendered) {
  BoardDir dir;
  dir.Write("hello.blt",
            "\x1b[1;33mYellow greeting\x1b[0m for the SysOp\r\nA plain line after it\r\n");
  PtyProcess veko(VEKO_BINARY, {"/RU"}, dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor out(veko);
  ASSERT_TRUE(RegisterAda(out, "Secret7"));
  ASSERT_TRUE(out.Expect("A plain line after it"));
  ASSERT_TRUE(out.Expect("Press any key to continue"));

  const std::string row = RowWith(veko, "Yellow greeting");
  EXPECT_EQ(row, "Yellow greeting for the SysOp");
  EXPECT_EQ(RowWith(veko, "A plain line after it"), "A plain line after it");
  EXPECT_EQ(veko.ScreenText().find("[1;33m"), std::string::npos) << veko.ScreenText();
  EXPECT_EQ(veko.ScreenText().find("[0m"), std::string::npos) << veko.ScreenText();
  int yellow_row = 0;
  for (int r = 1; r <= 25; ++r) {
    if (veko.ScreenRow(r) == row) yellow_row = r;
  }
  ASSERT_GT(yellow_row, 0);
  const auto& lit = veko.screen().AttributesAt(yellow_row, 1);
  EXPECT_TRUE(lit.bold);
  EXPECT_EQ(lit.foreground, 3);
  EXPECT_FALSE(veko.screen().AttributesAt(yellow_row, 17).bold);  // after ESC[0m

  veko.Send("\r");
  ASSERT_TRUE(out.Answer("Press any key to continue", "\r"));  // the copyright screen
  ASSERT_TRUE(out.Expect("MAIN"));
  ASSERT_TRUE(LogOff(out));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
}

}  // namespace
