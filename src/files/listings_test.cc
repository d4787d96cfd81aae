// FILES.LST and the FILES menu's reading commands in-process: the entry
// format, LIST, FIND over every admitted area, NEW with its date check, and
// STATISTICS.
#include "files/listings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/board.h"
#include "io/date_check.h"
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

constexpr const char* kFind = "Enter text to search for, List (CR), Quit (ESC)\n: ";
constexpr const char* kNew =
    "Enter date to begin search at (MM-DD-YY), Since last on (CR), List, Quit (ESC)\n: ";

TEST(Listing, EntryLinesKeepTheirColumns) {
  EXPECT_EQ(EntryLine("ARC.ZIP", 12345, "12-24-26", "An archive"),
            "ARC.ZIP          12345 12-24-26  An archive");
  EXPECT_EQ(EntryLine("A.B", 0, "01-02-03", "x").substr(12, 11), "         0 ");
  // Ten digits fill the column without the sign blank; more are never cut.
  EXPECT_EQ(EntryLine("BIG.ISO", 1234567890, "12-24-26", "d").substr(12, 11), "1234567890 ");
  EXPECT_EQ(EntryLine("HUGE.ISO", 12345678901, "12-24-26", "d").substr(12, 12), "12345678901 ");
  const std::vector<std::string> header = ListingHeader();
  ASSERT_EQ(header.size(), 4u);
  EXPECT_EQ(header[0], "");
  EXPECT_EQ(header[1], std::string(78, '='));
  EXPECT_EQ(header[2].size(), 78u);
  EXPECT_EQ(header[2].rfind("Filename.Ext      Size     Date  Description", 0), 0u);
  EXPECT_EQ(header[3], header[1]);
}

TEST(Listing, ListShowsTheCatalogueWithoutItsCommentLines) {
  TestBoard t;
  t.LogOnForTest();
  WriteLibrary(t);
  t.dialogue().Whenever("Press any key to continue ", "x");
  t.RunStep([&] {
    ListFiles(t.board(), "", "");
    ListFiles(t.board(), "Empty", "FILES\\STAFF\\NONE\\");
    ListFiles(t.board(), "Games", "FILES\\GAMES\\");
  });
  EXPECT_THAT(Shown(t), HasSubstr("\nCan't LIST files - Please select an AREA first\n"));
  EXPECT_THAT(Shown(t),
              HasSubstr("\nNo files available to LIST in this area - Why not UPLOAD one?\n"));
  EXPECT_THAT(Shown(t), HasSubstr("\nListing GAMES\nTETRIS.ZIP"));
  EXPECT_THAT(Shown(t), Not(HasSubstr("CHESS")));
  logs::FlushNodeLog(t.board(), false);
  EXPECT_THAT(t.NodeLog(), Contains("Listing GAMES"));
}

TEST(Find, SearchesTheCurrentAreaThenEveryOtherAdmittedAreaOnce) {
  TestBoard t;
  t.LogOnForTest();
  WriteLibrary(t);
  // The same area a second time in FILES.INI is searched once.
  std::string ini = t.ReadFile("FILES.INI");
  ini.insert(ini.find("FILES_PASSWORD=open"),
             "FILES_AREA=General\r\nFILES_PATH=files\\general\r\n");
  t.WriteFile("FILES.INI", ini);
  t.board().library.area_name = "Games";
  t.board().library.area_path = "FILES\\GAMES\\";
  t.dialogue().Expect(kFind).Type("SiZe\r").Expect(kFind).Type("zip\r").Expect(kFind).Type("q\r");
  t.RunStep([&] { FindFiles(t.board(), 10, "Games", "FILES\\GAMES\\"); });
  EXPECT_TRUE(t.dialogue().done());
  const std::string shown = Shown(t);
  // "size" is in General's header line and in one description.
  EXPECT_THAT(shown, HasSubstr("Searching for [ SiZe ]\n\nSearching GAMES\n\nSearching GENERAL\n\n"
                               "Filename.Ext      Size     Date  Description\n"
                               "OLDIE.ZIP        12345 03-15-94  An old game, size matters\n"
                               "\n2 match(s) found\n"));
  EXPECT_THAT(shown, HasSubstr("Searching for [ zip ]\n\nSearching GAMES\n\nTETRIS.ZIP"));
  EXPECT_THAT(shown, HasSubstr("\n2 match(s) found\n"));
  EXPECT_THAT(shown, Not(HasSubstr("SECRET")));  // protected: skipped below CoSysOp
  EXPECT_THAT(shown, Not(HasSubstr("CHESS")));
  EXPECT_EQ(t.board().library.area_path, "FILES\\GAMES\\");
  logs::FlushNodeLog(t.board(), false);
  EXPECT_THAT(t.NodeLog(), Contains("Searching for [ SiZe ]"));
  EXPECT_THAT(t.NodeLog(), Contains("2 match(s) found"));
}

TEST(Find, WithoutAnAreaOrWithNothingFound) {
  TestBoard t;
  t.LogOnForTest();
  WriteLibrary(t);
  t.dialogue().Expect(kFind).Type("nothing like it\r").Expect(kFind).Type("\x1b");
  t.RunStep([&] {
    FindFiles(t.board(), 10, "", "");
    NewFiles(t.board(), 10, "", "");
    FindFiles(t.board(), 10, "General", "FILES\\GENERAL\\");
  });
  EXPECT_THAT(Shown(t), HasSubstr("\nCan't FIND files - Please select an AREA first\n"));
  EXPECT_THAT(Shown(t), HasSubstr("\nCan't display NEW files - Please select an AREA first\n"));
  EXPECT_THAT(Shown(t), HasSubstr("Searching GENERAL\n\nSearching GAMES\n\n0 match(s) found\n"));
}

TEST(CheckDate, AcceptsAnySeparatorButOnlyPlausibleNumbers) {
  struct Case {
    const char* typed;
    const char* checked;  // nullptr: refused
    const char* message;
  };
  for (const Case c :
       {Case{"01/05/94", "01-05-94", nullptr}, Case{"1-05-94", "01-05-94", nullptr},
        Case{"1-5-94", nullptr, "Invalid date format - Please use MM-DD-YY format"},
        Case{"13-01-94", nullptr, "Invalid date - Date must be between 01-01-00 and 12-31-99"},
        Case{"02-31-94", "02-31-94", nullptr},
        Case{"00-10-94", nullptr, "Invalid date - Date must be between"}}) {
    TestBoard t;
    std::optional<std::string> date;
    t.RunStep([&] { date = io::CheckDate(t.board(), c.typed); });
    EXPECT_EQ(date.has_value(), c.checked != nullptr) << c.typed;
    if (c.checked != nullptr && date) {
      EXPECT_EQ(*date, c.checked);
    }
    if (c.message != nullptr) {
      EXPECT_THAT(Shown(t), HasSubstr(c.message)) << c.typed;
    }
  }
}

TEST(New, MatchesTheDateColumnOnOrAfterTheStartDate) {
  EXPECT_TRUE(UploadedOnOrAfter("TETRIS.ZIP         300 12-22-26  Falling", "12-22-26"));
  EXPECT_FALSE(UploadedOnOrAfter("TETRIS.ZIP         300 12-21-26  Falling", "12-22-26"));
  EXPECT_TRUE(UploadedOnOrAfter("OLD.ZIP            300 03-15-94  x", "01-01-80"));
  EXPECT_FALSE(UploadedOnOrAfter("OLD.ZIP            300 03-15-94  x", "01-01-95"));
  EXPECT_FALSE(UploadedOnOrAfter("Filename.Ext      Size     Date  Description", "01-01-80"));
  EXPECT_FALSE(UploadedOnOrAfter("short", "01-01-80"));
}

TEST(New, SinceATypedDateAndSinceLastOn) {
  TestBoard t;
  t.LogOnForTest();
  WriteLibrary(t);
  t.board().call.last_on = "12-21-2026";
  t.dialogue()
      .Expect(kNew)
      .Type("1-5-94\r")
      .Expect("Invalid date format")
      .Expect(kNew)
      .Type("12/01/26\r")
      .Expect(kNew)
      .Type("\r")
      .Expect(kNew)
      .Type("q\r");
  t.RunStep([&] { NewFiles(t.board(), 10, "General", "FILES\\GENERAL\\"); });
  EXPECT_TRUE(t.dialogue().done());
  const std::string shown = Shown(t);
  EXPECT_THAT(shown, HasSubstr("Searching for files uploaded on or after 12-01-26\n\n"
                               "Searching GENERAL\n\nREADME.TXT        1234 12-01-26  How to use "
                               "the board\n\nSearching GAMES\n\nTETRIS.ZIP"));
  EXPECT_THAT(shown, HasSubstr("Searching for files uploaded on or after 12-21-26\n\n"
                               "Searching GENERAL\n\nSearching GAMES\n\nTETRIS.ZIP"));
}

TEST(Statistics, ShowsTheCountsAndBothRatios) {
  TestBoard t;
  t.LogOnForTest();
  t.board().call.user.downloads = 7;
  t.board().call.user.uploads = 1;
  t.RunStep([&] { FileStatistics(t.board(), true, 5); });
  EXPECT_THAT(Shown(t), HasSubstr("\n   Total downloads:  7\n     Total uploads:  1\n"
                                  "System DL/UL ratio:  5:1\n  Your DL/UL ratio:  4:1\n"));
  logs::FlushNodeLog(t.board(), false);
  EXPECT_THAT(t.NodeLog(), ElementsAre("Displayed FILE STATISTICS"));
}

}  // namespace
}  // namespace files
