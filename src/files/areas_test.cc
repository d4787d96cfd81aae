// The file areas in-process: numbering by level, listing, selection with the
// password and the directory probe, the quiet scan and the AREAS menu.
#include "files/areas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/board.h"
#include "logs/node_log.h"
#include "testing/library_fixture.h"

namespace files {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::Ini;
using testing_support::Shown;
using testing_support::TestBoard;
using testing_support::WriteLibrary;

// What a list (0) or a selection left with "Before" in use: the number is -1
// when an area was selected, else 0.
struct Selected {
  int number;
  std::string name, path;
};

Selected Select(TestBoard& t, int number, bool quiet = false, bool log = false) {
  Selected s{0, "Before", "OLD\\"};
  t.RunStep([&] {
    if (number == 0) {
      ListAreas(t.board(), 10, s.name);
      return;
    }
    const Selecting selecting = !quiet ? Selecting::kShown
                                : log  ? Selecting::kQuietLogged
                                       : Selecting::kQuiet;
    if (const std::optional<lists::Listed> area = SelectArea(t.board(), number, 10, selecting)) {
      s = {-1, area->name, area->value};
    }
  });
  logs::FlushNodeLog(t.board(), false);
  return s;
}

// The AREAS menu with the area in use `name`, `path`; a selection replaces it.
void RunAreasMenu(TestBoard& t, int number, std::string& name, std::string& path) {
  t.RunStep([&] {
    if (const std::optional<lists::Listed> area = AreasMenu(t.board(), number, 10, name)) {
      name = area->name;
      path = area->value;
    }
  });
}

TEST(SelectArea, ListsTheAdmittedAreasNumberedForTheCaller) {
  TestBoard t;
  t.LogOnForTest();
  WriteLibrary(t);
  Selected s = Select(t, 0);
  EXPECT_EQ(s.number, 0);
  EXPECT_THAT(Shown(t), HasSubstr("Current AREA is BEFORE\nOpen to all\n\n  1.  General\n"
                                  "  2.  Games\n  3.  Secret\n"));
  EXPECT_THAT(Shown(t), Not(HasSubstr("Staff")));  // level 500: not for level 10
  EXPECT_THAT(Shown(t), Not(HasSubstr("Never")));  // after END_OF_FILES=
  EXPECT_THAT(t.NodeLog(), Contains("Displayed AREA list"));
}

TEST(SelectArea, LevelsDecideWhoSeesWhichAreaUnderWhichNumber) {
  struct Case {
    const char* tail;
    int level;
    const char* area4;  // what number 4 is for this caller
    bool general;       // area 1 "General" (level 0) is listed
  };
  for (const Case c : {Case{"/RU", 10, nullptr, true}, Case{"/RU", 500, "Staff", true},
                       Case{"/RU /MA", 500, nullptr, false}, Case{"/RU /MA", 998, "Staff", true}}) {
    TestBoard t(c.tail);
    t.LogOnForTest();
    WriteLibrary(t);
    t.board().call.user.security_level = static_cast<std::int16_t>(c.level);
    Select(t, 0);
    EXPECT_EQ(Shown(t).find("General") != std::string::npos, c.general) << c.tail << c.level;
    if (c.area4 != nullptr) {
      EXPECT_THAT(Shown(t), HasSubstr(std::string("  4.  ") + c.area4)) << c.tail << c.level;
    } else if (c.general) {
      EXPECT_THAT(Shown(t), Not(HasSubstr("  4.  "))) << c.tail << c.level;
    } else {
      // Under /MA only the level-500 area is his, and it is area 1.
      EXPECT_THAT(Shown(t), HasSubstr("  1.  Staff")) << c.tail << c.level;
    }
  }
}

TEST(SelectArea, NoAreasAtAll) {
  TestBoard t;
  t.LogOnForTest();
  t.WriteFile("FILES.INI", "END_OF_FILES=\r\n");
  Selected s = Select(t, 0);
  EXPECT_THAT(Shown(t), HasSubstr("\nNo AREAS available\n"));
  EXPECT_THAT(t.NodeLog(), Contains("No AREAS available"));
  s = Select(t, 1);
  EXPECT_EQ(s.number, 0);
  EXPECT_THAT(Shown(t), HasSubstr("AREA [ 1 ] is not available"));
}

TEST(SelectArea, SelectsProbingTheDirectoryAndLeavesNoMarker) {
  TestBoard t;
  t.LogOnForTest();
  WriteLibrary(t);
  Selected s = Select(t, 1);
  EXPECT_EQ(s.number, -1);
  EXPECT_EQ(s.name, "General");
  EXPECT_EQ(s.path, "FILES\\GENERAL\\");  // upper-cased, "\" appended
  EXPECT_FALSE(t.Exists("files/general/VEKO.TMP"));
  EXPECT_THAT(Shown(t), HasSubstr("\nAREA changed to GENERAL\n"));
  EXPECT_THAT(t.NodeLog(), Contains("AREA changed to GENERAL"));

  s = Select(t, 7);
  EXPECT_EQ(s.number, 0);
  EXPECT_EQ(s.path, "OLD\\");
  EXPECT_THAT(Shown(t), HasSubstr("\nAREA [ 7 ] is not available\n"));
}

TEST(SelectArea, ABadPathIsReportedAndTheAreaStaysAsItWas) {
  for (const char* bad : {"files\\missing", "files\\..\\..\\etc"}) {
    TestBoard t;
    t.LogOnForTest();
    t.board().call.user.security_level = 10;
    t.WriteFile("FILES.INI", Ini({"FILES_AREA=Broken", std::string("FILES_PATH=") + bad}));
    Selected s = Select(t, 1);
    EXPECT_EQ(s.number, 0) << bad;
    EXPECT_EQ(s.path, "OLD\\");
    EXPECT_THAT(Shown(t), HasSubstr("ERROR:  Bad FILES_PATH in VEKO.INI or FILES.INI")) << bad;
    EXPECT_THAT(t.NodeLog(), Contains("(FILES_PATH=" +
                                      std::string(bad == std::string("files\\missing")
                                                      ? "FILES\\MISSING\\"
                                                      : "FILES\\..\\..\\ETC\\") +
                                      ")"));
  }
}

TEST(SelectArea, APasswordIsAskedOrTheQuietScanSkipsTheArea) {
  TestBoard t;
  t.LogOnForTest();
  WriteLibrary(t);
  // Quiet: area 3 is protected, so number 3 brings the next admitted area,
  // and there is none for level 10.
  EXPECT_EQ(Select(t, 3, true).number, 0);
  EXPECT_EQ(Shown(t), "");
  t.dialogue().Expect("Please enter AREA password:  ").Type("wrong\r");
  EXPECT_EQ(Select(t, 3).number, 0);
  EXPECT_THAT(Shown(t), HasSubstr("*** This AREA is PASSWORD PROTECTED ***"));
  EXPECT_THAT(Shown(t), HasSubstr("AREA [ 3 ] is not available"));
  t.dialogue().Expect("Please enter AREA password:  ").Type("OPEN\r");
  Selected s = Select(t, 3);
  EXPECT_EQ(s.number, -1);
  EXPECT_EQ(s.name, "Secret");

  // A CoSysOp is not asked.
  TestBoard co;
  co.LogOnForTest();
  WriteLibrary(co);
  co.board().call.user.security_level = 998;
  EXPECT_EQ(Select(co, 3, true).number, -1);
}

TEST(SelectArea, TheQuietFirstSelectionTakesTheNextOpenAreaAndLogsIt) {
  TestBoard t;
  t.LogOnForTest();
  t.board().call.user.security_level = 10;
  t.WriteFile("FILES.INI", Ini({"FILES_PASSWORD=pw", "FILES_AREA=Locked", "FILES_PATH=files\\a",
                                "FILES_PASSWORD=", "FILES_AREA=Open", "FILES_PATH=files\\b"}));
  t.WriteFile("files/a/x", "");
  t.WriteFile("files/b/x", "");
  Selected s = Select(t, 1, true, true);
  EXPECT_EQ(s.number, -1);
  EXPECT_EQ(s.name, "Open");
  EXPECT_EQ(Shown(t), "");
  EXPECT_THAT(t.NodeLog(), Contains("Current AREA is OPEN"));
}

TEST(SelectArea, NoPasswordCarriesOverFromTheScanBefore) {
  TestBoard t;
  t.LogOnForTest();
  t.board().call.user.security_level = 10;
  // The first area has no password line of its own; the scan before ended
  // with "pw" in force, which must not protect it now.
  t.WriteFile("FILES.INI", Ini({"FILES_AREA=First", "FILES_PATH=files\\a", "FILES_PASSWORD=pw",
                                "FILES_AREA=Second", "FILES_PATH=files\\b"}));
  t.WriteFile("files/a/x", "");
  t.WriteFile("files/b/x", "");
  t.dialogue().Expect("password:  ").Type("pw\r");
  EXPECT_EQ(Select(t, 2).number, -1);
  EXPECT_EQ(Select(t, 1).number, -1);
  // Asked once only: for the second area.
  EXPECT_EQ(Shown(t).find("PASSWORD PROTECTED"), Shown(t).rfind("PASSWORD PROTECTED"));
}

TEST(AreasMenu, ListsThenAsksUntilAnAreaIsSelected) {
  TestBoard t;
  t.LogOnForTest();
  WriteLibrary(t);
  std::string name, path;
  t.dialogue()
      .Expect("Enter area number, List (CR), Quit (ESC)\n: ")
      .Type("9\r")
      .Expect("AREA [ 9 ] is not available")
      .Expect("Enter area number, List (CR), Quit (ESC)\n: ")
      .Type("x\r")
      .Expect("Enter area number, List (CR), Quit (ESC)\n: ")
      .Type("2\r");
  RunAreasMenu(t, 0, name, path);
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_EQ(name, "Games");
  EXPECT_EQ(path, "FILES\\GAMES\\");
  EXPECT_THAT(Shown(t), HasSubstr("\nAREAS\n\nEnter area number"));

  // A number that works returns at once; quitting leaves the area alone.
  TestBoard q;
  q.LogOnForTest();
  WriteLibrary(q);
  std::string qn = "Games", qp = "FILES\\GAMES\\";
  q.dialogue().Expect("Quit (ESC)\n: ").Type("\x1b");
  RunAreasMenu(q, 5, qn, qp);
  EXPECT_TRUE(q.dialogue().done());
  EXPECT_EQ(qp, "FILES\\GAMES\\");
}

// The AREAS menu's whole screen and log on a short page, as the caller sees
// it: the list with its More prompts, a number not there, a wrong password,
// a selection.
TEST(AreasMenu, TheScreensByteForByte) {
  TestBoard t;
  t.LogOnForTest();
  WriteLibrary(t);
  t.board().call.user.screen_length = 3;
  std::string name = "General", path = "FILES\\GENERAL\\";
  t.dialogue()
      .Whenever("Abort (ESC)", "x")
      .Expect("Enter area number, List (CR), Quit (ESC)\n: ")
      .Type("7\r")
      .Expect("Enter area number, List (CR), Quit (ESC)\n: ")
      .Type("3\r")
      .Expect("Please enter AREA password:  ")
      .Type("wrong\r")
      .Expect("Enter area number, List (CR), Quit (ESC)\n: ")
      .Type("\r")
      .Expect("Enter area number, List (CR), Quit (ESC)\n: ")
      .Type("2\r");
  RunAreasMenu(t, 0, name, path);
  logs::FlushNodeLog(t.board(), false);
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_EQ(Shown(t),
            "\n"
            "Current AREA is GENERAL\n"
            "Open to all\n"
            "\n"
            "  1.  General\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                           "
            "2.  Games\n"
            "  3.  Secret\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                         \n"
            "AREAS\n"
            "\n"
            "Enter area number, List (CR), Quit (ESC)\n"
            ": 7 \n"
            "\n"
            "AREA [ 7 ] is not available\n"
            "\n"
            "AREAS\n"
            "\n"
            "Enter area number, List (CR), Quit (ESC)\n"
            ": 3 \n"
            "\n"
            "*** This AREA is PASSWORD PROTECTED ***\n"
            "\n"
            "Please enter AREA password:  ***** \n"
            "\n"
            "Password [ ***** ] INCORRECT!\n"
            "\n"
            "AREA [ 3 ] is not available\n"
            "\n"
            "AREAS\n"
            "\n"
            "Enter area number, List (CR), Quit (ESC)\n"
            ":  \n"
            "\n"
            "Current AREA is GENERAL\n"
            "Open to all\n"
            "\n"
            "  1.  General\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                           "
            "2.  Games\n"
            "  3.  Secret\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                         \n"
            "AREAS\n"
            "\n"
            "Enter area number, List (CR), Quit (ESC)\n"
            ": 2 \n"
            "\n"
            "AREA changed to GAMES\n");
  EXPECT_THAT(t.NodeLog(), ElementsAre("Displayed AREA list", "AREA [ 7 ] is not available",
                                       "Requested FILES_PASSWORD for access to:", "[ Secret ]",
                                       "Password [  ] INCORRECT!", "AREA [ 3 ] is not available",
                                       "Displayed AREA list", "AREA changed to GAMES"));
}

}  // namespace
}  // namespace files
