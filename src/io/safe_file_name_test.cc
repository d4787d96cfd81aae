// Names made safe for files and directories, in the three modes.
#include "io/safe_file_name.h"

#include <gtest/gtest.h>

namespace io {
namespace {

TEST(SafeFileName, Cases) {
  struct Case {
    const char* mode;
    const char* text;
    const char* result;
  } cases[] = {
      // Base names: device names and everything not fit for a name.
      {"", "CON", "XON"},
      {"", "nul", "Xul"},
      {"", "CONFIG", "CONFIG"},
      {"", "AB12CD34", "AB12CD34"},
      {"", "my.name", "myXname"},
      {"", "a b\t\"c\xe9", "aXbXXcX"},
      {"", "../up", "XXXup"},
      // With extension: one "." after at most 8, at most 3 after it.
      {".", "readme.txt", "readme.txt"},
      {".", "ABCDEFGHIJ", "ABCDEFGH++"},
      {".", "con.txt", "Xon.txt"},
      {".", "a.b.c", "a.b+c"},
      {".", "name.html", "name+htm+"},
      {".", "up/load:x.zip", "upXloadXx++++"},
      {".", "..\\x", ".+Xx"},
      // Directories: a "\" is added; ":" and "." are fine, a doubled "\" is not.
      {"\\", "C:\\FILES", "C:\\FILES\\"},
      {"\\", "C:\\FILES\\", "C:\\FILES\\"},
      {"\\", "C:\\\\FILES", "C:X\\FILES\\"},
      {"\\", "UP LOAD", "UPXLOAD\\"},
      {"\\", "", "\\"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    SafeFileName(text, c.mode);
    EXPECT_EQ(text, c.result) << "mode \"" << c.mode << "\" text \"" << c.text << '"';
  }
}

}  // namespace
}  // namespace io
