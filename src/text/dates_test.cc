// Weekdays, the shown forms of dates and times, and the "on or after" test.
#include "text/dates.h"

#include <gtest/gtest.h>

#include "testing/test_board.h"

namespace text {
namespace {

TEST(DateHelpers, Weekday) {
  struct Case {
    const char* date;
    int weekday;
    const char* name;
  } cases[] = {
      {"03-07-1994", 2, "Monday"},    {"01-01-1995", 1, "Sunday"},   {"02-29-2000", 3, "Tuesday"},
      {"12-23-2026", 4, "Wednesday"}, {"03-01-1900", 5, "Thursday"}, {"01-06-2001", 7, "Saturday"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Weekday(c.date), c.weekday) << c.date;
    EXPECT_EQ(WeekdayName(c.date), c.name) << c.date;
  }
}

TEST(DateHelpers, LongDateAndShortTime) {
  EXPECT_EQ(LongDate("12-01-1994"), "December 1, 1994");
  EXPECT_EQ(LongDate("03-07-1994"), "March 7, 1994");
  EXPECT_EQ(MonthName(13), "");
  struct Case {
    const char* time;
    const char* shown;
  } cases[] = {{"00:07:59", "12:07 a.m."}, {"12:30:00", "12:30 p.m."}, {"21:05:00", "9:05 p.m."},
               {"11:59:59", "11:59 a.m."}, {"13:00:00", "1:00 p.m."},  {"23:59:59", "11:59 p.m."}};
  for (const Case& c : cases) EXPECT_EQ(ShortTime(c.time), c.shown) << c.time;
}

TEST(DateHelpers, DateTimeTextOfNow) {
  testing_support::TestBoard t;
  t.clock().Set("03-07-1994", "21:05:30");
  EXPECT_EQ(DateTimeText(t.board().os.clock.Now()), "Monday - March 7, 1994 - 9:05 p.m.");
}

TEST(DateHelpers, DateOnOrAfterCountsTheCentury) {
  struct Case {
    const char* a;
    const char* b;
    bool result;
  } cases[] = {
      {"03-07-1994", "03-07-1994", true},
      {"03-06-1994", "03-07-1994", false},
      {"04-01-1994", "03-31-1994", true},
      {"01-15-1995", "12-31-1994", true},
      {"12-31-1994", "01-15-1995", false},
      // Across the turn of the century the later date is the later one.
      {"01-02-2000", "12-31-1999", true},
      {"12-31-1999", "01-02-2000", false},
      {"12-23-2026", "06-30-1997", true},
      {"06-30-1997", "12-23-2026", false},
      // Two-digit years: 80-99 are the 1900s, 00-79 the 2000s.
      {"01-01-05", "12-31-99", true},
      {"12-31-99", "01-01-05", false},
      {"01-01-80", "12-31-1979", true},
      {"06-01-79", "06-01-2079", true},
      {"01-01-1994", "", true},
      {"", "01-01-1994", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DateOnOrAfter(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace text
