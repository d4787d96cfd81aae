#include "testing/screen_model.h"

#include <gtest/gtest.h>

namespace testing_support {
namespace {

TEST(ScreenModelTest, CursorMovesErasesAndUtf8) {
  ScreenModel s;
  s.Feed("hello\r\nw\xc3\xb6rld\x1b[1;3HL\x1b[2;4H\x1b[K\x1b[3;1H\xe2\x96\x88x");
  EXPECT_EQ(s.Row(1), "heLlo");
  EXPECT_EQ(s.Row(2), "wör");
  EXPECT_EQ(s.Row(3), "█x");
  EXPECT_EQ(s.cursor_row(), 3);
  EXPECT_EQ(s.cursor_column(), 3);
  s.Feed("\x1b[2J");
  EXPECT_EQ(s.Text(), std::string(25, '\n'));
}

TEST(ScreenModelTest, ScrollingRegionKeepsTheRowsOutsideIt) {
  ScreenModel s;
  s.Feed("\x1b[25;1Hstatus\x1b[1;24r");
  EXPECT_EQ(s.cursor_row(), 1);  // DECSTBM homes the cursor
  for (int i = 1; i <= 30; ++i) s.Feed("\x1b[24;1H" + std::to_string(i) + "\n");
  EXPECT_EQ(s.Row(25), "status");
  EXPECT_EQ(s.Row(23), "30");
  s.Feed("\x1b[25;80HZ");  // the last column: wrap pending, nothing scrolls
  s.Feed("\n");
  EXPECT_EQ(s.Row(25), "status" + std::string(73, ' ') + "Z");
  EXPECT_EQ(s.Row(23), "30");
}

TEST(ScreenModelTest, AttributesAndAutowrap) {
  ScreenModel s;
  s.Feed("\x1b[0;34;47;1mA\x1b[0;7mB\x1b[0m");
  EXPECT_EQ(s.AttributesAt(1, 1), (CellAttributes{4, 7, true, false, false, false}));
  EXPECT_TRUE(s.AttributesAt(1, 2).reverse);
  s.Feed("\r\n" + std::string(81, 'x'));
  EXPECT_EQ(s.Row(3), "x");
  s.Feed("\x1b[?25l");
  EXPECT_FALSE(s.cursor_visible());
}

}  // namespace
}  // namespace testing_support
