// Board names on the host: case-blind lookup, "\" paths, drive letters, and
// names that would leave the board's directory.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/test_board.h"

namespace platform {
namespace {

TEST(FileSystem, ResolvesBoardNamesCaseBlind) {
  testing_support::TestBoard t;
  t.WriteFile("Hello.BLT", "hi\r\n");
  t.WriteFile("Waiting/AB12CD34.WTG", "x");
  FileSystem files(t.dir(), t.dir() / "drive");
  struct Case {
    const char* name;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"hello.blt", t.dir() / "Hello.BLT"},
      {"HELLO.blt", t.dir() / "Hello.BLT"},
      {"waiting\\ab12cd34.wtg", t.dir() / "Waiting" / "AB12CD34.WTG"},
      {"waiting/new.wtg",
       t.dir() / "Waiting" / "new.wtg"},  // a new file keeps the board's spelling
      {"news.blt", t.dir() / "news.blt"},
      {"C:\\FILES\\a.zip", t.dir() / "drive" / "FILES" / "a.zip"},
      {"\\TOP.TXT", t.dir() / "drive" / "TOP.TXT"},
      {".\\hello.blt", t.dir() / "Hello.BLT"},
  };
  for (const Case& c : cases) {
    auto path = files.Resolve(c.name);
    ASSERT_TRUE(path) << c.name;
    EXPECT_EQ(*path, c.expected) << c.name;
  }
  for (const char* bad : {"..\\etc\\passwd", "waiting\\..\\..\\x", "a/../../b"}) {
    EXPECT_FALSE(files.Resolve(bad)) << bad;
  }
}

TEST(FileSystem, TextFileLinesAndErrors) {
  testing_support::TestBoard t;
  t.WriteFile("mixed.txt", "one\r\ntwo\nthree");
  FileSystem files(t.dir());
  TextFile in;
  ASSERT_EQ(in.Open(*files.Resolve("MIXED.TXT"), TextFile::Mode::kInput, false), 0);
  std::string line;
  std::vector<std::string> lines;
  while (in.ReadLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(in.Open(*files.Resolve("missing.txt"), TextFile::Mode::kInput, false), 53);
  EXPECT_EQ(in.Open(*files.Resolve("nodir\\x.txt"), TextFile::Mode::kOutput, false), 53);
  EXPECT_EQ(files.Remove("missing.txt"), 53);
  EXPECT_EQ(files.MakeDirectory("sub"), 0);
  EXPECT_EQ(files.MakeDirectory("SUB"), 75);  // exists already
}

}  // namespace
}  // namespace platform
