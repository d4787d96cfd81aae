// The run from start-up to its end, in-process: the READY menu, a local
// session into the MAIN menu and out again, the exit codes and the checks
// of the system preparation.
#include "session/main_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/system_settings.h"
#include "testing/test_board.h"

namespace session {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

constexpr const char* kLocalIni = "COM_PORT=0\r\n";

TEST(MainLine, QuitAtReadyEndsWithOne) {
  for (const char* key : {"q\r", "Q\r", "\x1b"}) {
    TestBoard t;
    t.WriteFile("VEKO.INI", kLocalIni);
    t.dialogue().Expect("Local (CR), Quit (ESC)").Type(key);
    EXPECT_EQ(t.Run(), 1) << "key " << key;
    EXPECT_THAT(t.NodeLog(), Contains("Quit to DOS from READY menu"));
    EXPECT_THAT(t.console().transcript(), Not(HasSubstr("Thanks for calling!")));
  }
}

TEST(MainLine, ReadyShowsTheNextCallNumber) {
  TestBoard t;
  t.WriteFile("VEKO.INI", kLocalIni);
  t.WriteFile("CALL.LOG", "41\r\n");
  t.dialogue().Expect("Waiting for call # 42").Type("q\r");
  EXPECT_EQ(t.Run(), 1);
  EXPECT_THAT(t.NodeLog(), Contains("Waiting for call # 42"));
  EXPECT_EQ(t.ReadFile("CALL.LOG"), "41\r\n");
}

TEST(MainLine, ReadyRedrawsOnOtherKeys) {
  TestBoard t;
  t.WriteFile("VEKO.INI", kLocalIni);
  t.dialogue()
      .Expect("Local (CR), Quit (ESC)")
      .Type("x\r")
      .Expect("READY")
      .Expect("Local (CR)")
      .Type("q\r");
  EXPECT_EQ(t.Run(), 1);
}

TEST(MainLine, LocalSessionReachesMainAndLogsOff) {
  for (const char* key : {"\r", "l\r", "L\r"}) {
    TestBoard t;
    t.WriteFile("VEKO.INI", kLocalIni);
    t.dialogue()
        .Expect("Local (CR), Quit (ESC)")
        .Type(key)
        .Expect(
            "Messages (CR), Files, Bulletins, Polls, Doors, Chat, Settings, Info, Quit (ESC)\n: ")
        .Type("q\r")
        .Expect("Log off (y/N)?  ")
        .Type("y\r");
    EXPECT_EQ(t.Run(), 0) << "key " << key;
    EXPECT_THAT(t.console().transcript(), HasSubstr("Thanks for calling!"));
    std::vector<std::string> log = t.NodeLog();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "");
    EXPECT_EQ(log[1], "Run started on December 23, 2026 at 10:00 a.m.");
    EXPECT_THAT(log, Contains("LOCAL on December 23, 2026 at 10:00 a.m."));
    EXPECT_THAT(log, Contains(::testing::StartsWith("Logged off on December 23, 2026 at")));
    EXPECT_THAT(log[log.size() - 2], ::testing::StartsWith("Run completed on December 23, 2026"));
    EXPECT_EQ(log.back(), "VEKO Version 2.47.C");
  }
}

TEST(MainLine, MainMenuDispatchAndRedraw) {
  TestBoard t;
  t.WriteFile("VEKO.INI", kLocalIni);
  t.dialogue()
      .Expect("Local (CR), Quit (ESC)")
      .Type("\r")
      .Expect("Quit (ESC)\n: ")
      .Type("mx")  // two characters end the line at once and only redraw the menu
      .Expect("MAIN")
      .Expect("Quit (ESC)\n: ")
      .Type("G\r")
      .Expect("Log off (y/N)?  ")
      .Type("n\r")
      .Expect("MAIN")
      .Type("\x1b")
      .Expect("Log off (y/N)?  ")
      .Type("y\r");
  EXPECT_EQ(t.Run(), 0);
}

TEST(MainLine, SyntaxScreenForEmptyTailAndHelpSwitches) {
  for (const char* tail : {"", "/?", "/ru /HELP", "/HE"}) {
    TestBoard t(tail);
    t.WriteFile("VEKO.INI", kLocalIni);
    for (int page = 0; page < 5; ++page)
      t.dialogue().Expect("Press any key to continue ").Type(" ");
    EXPECT_EQ(t.Run(), 0) << "tail " << tail;
    EXPECT_THAT(t.console().transcript(), HasSubstr("Syntax is [d:][path]VEKO [/options]"));
    EXPECT_THAT(t.NodeLog(), Contains("Displayed VEKO INVOCATION SYNTAX & SYSTEM HELP"));
  }
}

TEST(MainLine, HalfCursorSwitchDoesNotShowTheSyntaxScreen) {
  TestBoard t("/HALF");
  t.WriteFile("VEKO.INI", kLocalIni);
  t.dialogue().Expect("Local (CR), Quit (ESC)").Type("q\r");
  EXPECT_EQ(t.Run(), 1);
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("Syntax is")));
}

TEST(MainLine, MissingVekoIniEndsTheRun) {
  TestBoard t;
  EXPECT_EQ(t.Run(), 0);
  EXPECT_THAT(t.console().transcript(), HasSubstr("ERROR:  VEKO.INI file not found"));
  EXPECT_THAT(t.NodeLog(), Contains("ERROR:  VEKO.INI file not found"));
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("READY")));
}

TEST(MainLine, FileVersionChecks) {
  struct Case {
    const char* file;
    std::string bytes;
    bool refused;
  };
  const Case cases[] = {
      {"USER.LOG", std::string("\x02\x00", 2) + std::string(198, ' '), false},
      {"USER.LOG", std::string("\x01\x00", 2) + std::string(198, ' '), true},
      {"MAIN.HDR", std::string("\x03\x00", 2), true},
      {"MAIN.HDR", std::string("\x02\x00", 2), false},
  };
  for (const Case& c : cases) {
    TestBoard t;
    t.WriteFile("VEKO.INI", kLocalIni);
    t.WriteFile(c.file, c.bytes);
    if (!c.refused) t.dialogue().Expect("Local (CR)").Type("q\r");
    EXPECT_EQ(t.Run(), c.refused ? 0 : 1) << c.file;
    const std::string error = std::string("ERROR:  Bad or outdated ") + c.file + " file";
    if (c.refused) {
      EXPECT_THAT(t.NodeLog(), Contains(error));
      EXPECT_GE(t.console().bells, 1);
    } else {
      EXPECT_THAT(t.NodeLog(), Not(Contains(error)));
    }
  }
}

TEST(MainLine, EmptyUserLogIsRemovedAndMissingOneIsNotMade) {
  TestBoard t;
  t.WriteFile("VEKO.INI", kLocalIni);
  t.WriteFile("user.log", "");
  t.dialogue().Expect("Local (CR)").Type("q\r");
  EXPECT_EQ(t.Run(), 1);
  EXPECT_FALSE(t.Exists("user.log"));
  EXPECT_EQ(t.ReadFile("main.hdr"), "");  // the MAIN group opened: created empty
}

TEST(MainLine, StatusFilesAreCreatedOn) {
  TestBoard t;
  t.WriteFile("VEKO.INI", kLocalIni);
  t.dialogue().Expect("Local (CR)").Type("q\r");
  t.Run();
  EXPECT_EQ(t.ReadFile("screen.log"), "-1\r\n");
  EXPECT_EQ(t.ReadFile("speaker.log"), "-1\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(t.dir() / "waiting"));
}

TEST(MainLine, ScreenOffIsKeptAndColoursFollowTheSwitches) {
  struct Case {
    const char* tail;
    bool colour_adapter;
    int background;
  };
  for (const Case& c : {Case{"/RU", true, 1}, Case{"/RU", false, 0}, Case{"/MO", true, 0},
                        Case{"/CO", false, 1}, Case{"/CO /MO", true, 1}}) {
    TestBoard t(c.tail);
    t.console().colour_adapter = c.colour_adapter;
    t.WriteFile("VEKO.INI", kLocalIni);
    t.dialogue()
        .Expect("Local (CR)")
        .Do([&] { EXPECT_EQ(t.board().screen.colours.background, c.background) << c.tail; })
        .Type("q\r");
    t.Run();
  }
  TestBoard off;
  off.WriteFile("VEKO.INI", kLocalIni);
  off.WriteFile("SCREEN.LOG", "0\r\n");
  off.dialogue()
      .Expect("Local (CR)")
      .Do([&] {
        EXPECT_FALSE(off.board().screen.screen_on);
        EXPECT_EQ(off.board().screen.colours.normal, 0);
      })
      .Type("q\r");
  off.Run();
  EXPECT_EQ(off.ReadFile("SCREEN.LOG"), "0\r\n");
}

TEST(MainLine, DebugTraceAtStartUp) {
  TestBoard t("/RU /DE");
  t.WriteFile("VEKO.INI", kLocalIni);
  t.dialogue().Expect("Local (CR)").Type("q\r");
  t.Run();
  std::vector<std::string> log = t.NodeLog();
  EXPECT_THAT(log, Contains("DEBUG:  /RU /DE"));
  EXPECT_THAT(log, Contains(::testing::EndsWith(" bytes far heap space available")));
}

TEST(ApplySettings, BufferSizeReachesTheNodeLogWriter) {
  TestBoard t;
  t.WriteFile("VEKO.INI", "NODE_LOG_BUFFER=12\r\n");
  config::LoadSystemSettings(t.board());
  ApplySettings(t.board());
  EXPECT_EQ(t.board().node_log.capacity, 12);
}

TEST(ApplySettings, PrinterFollowsThePrinterKey) {
  TestBoard files_owner;  // only for its temporary directory
  platform::FileSystem files(files_owner.dir(), files_owner.dir());
  testing_support::FakeClock clock;
  testing_support::FakeConsole console;
  testing_support::ScriptedPort port;
  platform::FilePrinter printer(files_owner.dir() / "printer.log");
  testing_support::FakeProcessRunner runner;
  core::Board board(core::Platform{console, clock, port, printer, files, runner});
  files_owner.WriteFile("PRINTS.TXT", "");
  files_owner.WriteFile("veko.ini", "PRINTER=prints.txt\r\n");
  config::LoadSystemSettings(board);
  ApplySettings(board);
  printer.PrintLine("first line");
  EXPECT_EQ(files_owner.ReadFile("PRINTS.TXT"), "first line\r\n");  // found case-blind
  EXPECT_FALSE(files_owner.Exists("printer.log"));
}

}  // namespace
}  // namespace session
