// Switches in the command-line tail: presence, values with their ranges,
// the escape character and the date switch of the test mode.
#include "core/switches.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(Switches, TailIsUpperCasedWithoutLeadingBlanks) {
  EXPECT_EQ(Switches("   /ru /us").tail(), "/RU /US");
  EXPECT_EQ(Switches("").tail(), "");
  EXPECT_EQ(Switches("    ").tail(), "");
}

TEST(Switches, PresenceIsASubstringTest) {
  const Switches half("/half");
  EXPECT_TRUE(half.Has("/HA"));
  EXPECT_FALSE(half.Has("/HE"));
  EXPECT_FALSE(half.Has("/?"));
  EXPECT_TRUE(Switches("/HELP").Has("/HE"));
  EXPECT_TRUE(Switches("/USERDEF").Has("/US"));
  EXPECT_TRUE(Switches("x/us").Has("/US"));
  EXPECT_TRUE(Switches("/CO /MO").Has("/CO"));
  EXPECT_FALSE(Switches("/RU").Has(""));
  // The daily maintenance tells "/RU" first from "/RU" later by the tail's start.
  EXPECT_EQ(Switches("/RU /US").tail().rfind("/RU", 0), 0u);
  EXPECT_NE(Switches("/US /RU").tail().rfind("/RU", 0), 0u);
}

TEST(Switches, ValuesAndClamp) {
  struct Case {
    const char* tail;
    const char* name;
    char separator;
    int raw;
    int min, max, fallback, clamped;
  } cases[] = {
      {"/st:2048", "/ST", ':', 2048, 1024, 10240, 1024, 2048},
      {"/ST:20000", "/ST", ':', 20000, 1024, 10240, 1024, 1024},
      {"/ST 2048", "/ST", ':', 0, 1024, 10240, 1024, 1024},
      {"/STACK:3000", "/ST", ':', 3000, 1024, 10240, 1024, 3000},
      {"/RU /RX:  512", "/RX", ':', 512, 1, 9999, 1024, 512},
      {"/RX:12.6", "/RX", ':', 13, 1, 9999, 1024, 13},
      {"/RX:abc", "/RX", ':', 0, 1, 9999, 1024, 1024},
      {"/RU", "/RX", ':', 0, 1, 9999, 1024, 1024},
      // The first separator after the switch counts, whoever's it is.
      {"/TX /RX:77", "/TX", ':', 77, 1, 240, 240, 77},
      {"/RX:99999999999", "/RX", ':', 2147483647, 1, 9999, 1024, 1024},
  };
  for (const Case& c : cases) {
    const Switches switches(c.tail);
    const int raw = switches.Value(c.name, c.separator);
    EXPECT_EQ(raw, c.raw) << c.tail;
    EXPECT_EQ(Clamp(raw, c.min, c.max, c.fallback), c.clamped) << c.tail;
  }
}

TEST(Switches, ClampTakesTheDefaultNotTheNearerBound) {
  EXPECT_EQ(Clamp(5, 1, 9, 3), 5);
  EXPECT_EQ(Clamp(1, 1, 9, 3), 1);
  EXPECT_EQ(Clamp(9, 1, 9, 3), 9);
  EXPECT_EQ(Clamp(0, 1, 9, 3), 3);
  EXPECT_EQ(Clamp(10, 1, 9, 3), 3);
}

TEST(Switches, EscapeCharacter) {
  struct Case {
    const char* tail;
    int escape;
  } cases[] = {{"/RU", 3},       {"/S2=043", 43},       {"/s2= 7", 7}, {"/S2=200", 3},
               {"/S2", 3},       {"/S2=", 3},           {"/S2=0", 3},  {"/S2=127", 127},
               {"/S2=1 /RU", 1}, {"/RU /S2 /S2=27", 27}};
  for (const Case& c : cases) EXPECT_EQ(Switches(c.tail).EscapeCharacter(), c.escape) << c.tail;
}

TEST(Switches, DateSwitchOnlyForToday) {
  const Switches switches("/RU /03-07-1994");
  EXPECT_TRUE(switches.DateSwitchGiven("03-07-1994"));
  EXPECT_FALSE(switches.DateSwitchGiven("03-08-1994"));
  EXPECT_FALSE(Switches("/RU 03-07-1994").DateSwitchGiven("03-07-1994"));
  EXPECT_FALSE(switches.DateSwitchGiven(""));
}

TEST(Switches, LineNumber) {
  struct Case {
    const char* tail;
    int line;
  } cases[] = {{"/RU", 1},         {"/RU /LI:4", 4},  {"/li:16 /sh", 16}, {"/LINE:2", 2},
               {"/LI:17", 1},      {"/LI:0", 1},      {"/LI", 1},         {"/LI: 3", 3},
               {"/LI:x /ST:9", 1}, {"/RU /LI:2.6", 3}};
  for (const Case& c : cases) EXPECT_EQ(Switches(c.tail).LineNumber(), c.line) << c.tail;
}

}  // namespace
}  // namespace core
