// The FILES menu in-process: its first entry in a call, the area commands,
// and where an upload goes without an upload directory of its own.
#include "files/files_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/board.h"
#include "logs/node_log.h"
#include "testing/library_fixture.h"

namespace files {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using testing_support::Shown;
using testing_support::TestBoard;
using testing_support::WriteLibrary;

constexpr const char* kFiles =
    "\nFILES\n\nList (CR), Areas, #, Upload, Download, New, Find, Statistics, Quit (ESC)\n: ";
constexpr const char* kAreas = "Enter area number, List (CR), Quit (ESC)\n: ";

TEST(FilesMenu, TheFirstEntrySelectsAreaOneAndTheAreaLastsTheCall) {
  TestBoard t;
  t.LogOnForTest();
  WriteLibrary(t);
  t.WriteFile("FILES.BLT", "Welcome to the library\r\n");
  t.dialogue()
      .Whenever("More (CR), Nonstop (SPACE), Abort (ESC)", "\r")
      .Expect(kFiles)
      .Type("2\r")
      .Expect("AREA changed to GAMES")
      .Expect(kFiles)
      .Type("q\r");
  t.RunStep([&] { FilesMenu(t.board()); });
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_THAT(Shown(t), HasSubstr("Welcome to the library"));
  logs::FlushNodeLog(t.board(), false);
  EXPECT_THAT(t.NodeLog(), Contains("Current AREA is GENERAL"));

  // Back again: no welcome, still in Games; "a" lists, then asks.
  const std::size_t second = Shown(t).size();
  t.dialogue()
      .Expect(kFiles)
      .Type("a\r")
      .Expect(kAreas)
      .Type("9\r")
      .Expect("AREA [ 9 ] is not available")
      .Expect(kAreas)
      .Type("\x1b")
      .Expect(kFiles)
      .Type("s\r")
      .Expect("Total downloads")
      .Expect(kFiles)
      .Type("\r")
      .Expect("Listing GAMES")
      .Expect(kFiles)
      .Type("\x1b");
  t.RunStep([&] { FilesMenu(t.board()); });
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_THAT(Shown(t).substr(second), testing::Not(HasSubstr("Welcome to the library")));
  EXPECT_THAT(Shown(t).substr(second),
              HasSubstr("Current AREA is GAMES\nOpen to all\n\n  1.  General\n"));
  EXPECT_EQ(t.board().library.area_path, "FILES\\GAMES\\");
}

TEST(FilesMenu, WithoutAnUploadPathUploadsGoToTheCurrentArea) {
  TestBoard t;
  t.LogOnForTest(false);
  WriteLibrary(t);
  t.ChangeSettings([](core::Settings& s) { s.upload_path.clear(); });
  t.dialogue()
      .Expect(kFiles)
      .Type("u\r")
      .Expect("Make upload private (y/N)?  ")
      .Type("n\r")
      .Expect("Enter file name, Private, List (CR), Quit (ESC)\n: ")
      .Type("readme.txt\r")
      .Expect("already exists in this AREA")
      .Expect("Quit (ESC)\n: ")
      .Type("q\r")
      .Expect(kFiles)
      .Type("q\r");
  t.RunStep([&] { FilesMenu(t.board()); });
  EXPECT_TRUE(t.dialogue().done());
}

}  // namespace
}  // namespace files
