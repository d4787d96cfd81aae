// The shared text and number helpers.
#include "text/text.h"

#include <gtest/gtest.h>

#include <climits>

namespace text {
namespace {

TEST(TextHelpers, NumbersWithAndWithoutBlank) {
  EXPECT_EQ(NumStr(0), "0");
  EXPECT_EQ(BlankNum(0), " 0");
  EXPECT_EQ(BlankNum(12), " 12");
  EXPECT_EQ(BlankNum(-3), "-3");
  EXPECT_EQ(NumStr(-3), "-3");
  EXPECT_EQ(NumStr(2147483647), "2147483647");
}

TEST(TextHelpers, TrimTouchesOnlyBlanks) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("\ta\t"), "\ta\t");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(RightTrim("  a  "), "  a");
  EXPECT_EQ(RightTrim(""), "");
}

TEST(TextHelpers, JustifyPadsOrCuts) {
  EXPECT_EQ(LeftJustify("ab", 4), "ab  ");
  EXPECT_EQ(LeftJustify("abcdef", 4), "abcd");
  EXPECT_EQ(RightJustify("ab", 4), "  ab");
  EXPECT_EQ(RightJustify("abcdef", 4), "abcd");  // the first characters, not the last
  EXPECT_EQ(LeftJustify("ab", 0), "");
  EXPECT_EQ(RightJustify("ab", -1), "");
}

TEST(TextHelpers, CarriageReturnFields) {
  EXPECT_EQ(AppendCR("JOHN"), "JOHN\r");
  EXPECT_EQ(TextToCR("JOHN\rgarbage\r"), "JOHN");
  EXPECT_EQ(TextToCR("\r"), "");
  EXPECT_EQ(RemoveChar("a\nb\n\nc", '\n'), "abc");
  EXPECT_EQ(Upper("abc/xyz1"), "ABC/XYZ1");
  EXPECT_EQ(Lower("ABC/XYZ1"), "abc/xyz1");
}

TEST(TextHelpers, ReadNumberReadsLikeVal) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},   {"abc", 0},     {"12abc", 12}, {"  42", 42},  {"1 2 3", 123}, {"-3.5", -3.5},
      {"+7", 7}, {".5", 0.5},    {"043", 43},   {"1e3", 1000}, {"2E", 2},      {"2048 /RX:9", 2048},
      {"-", 0},  {"3.1.4", 3.1}, {"\t9", 9},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextHelpers, RoundToIntegerHalvesAwayAndSaturates) {
  EXPECT_EQ(RoundToInteger(2.5), 3);
  EXPECT_EQ(RoundToInteger(-2.5), -3);
  EXPECT_EQ(RoundToInteger(2.49), 2);
  EXPECT_EQ(RoundToInteger(1e300), LLONG_MAX);
  EXPECT_EQ(RoundToInteger(-1e300), LLONG_MIN);
  EXPECT_EQ(RoundToInteger(ReadNumber("9e99999")), LLONG_MAX);
}

TEST(TextHelpers, ElapsedText) {
  EXPECT_EQ(ElapsedText(0), " 0 second(s)");
  EXPECT_EQ(ElapsedText(59), " 59 second(s)");
  EXPECT_EQ(ElapsedText(60), " 1 minute(s)");
  EXPECT_EQ(ElapsedText(119), " 1 minute(s)");
  EXPECT_EQ(ElapsedText(3600), " 60 minute(s)");
}

TEST(TextHelpers, CeilDivide) {
  struct Case {
    long long a;
    int b;
    long long result;
  } cases[] = {{0, 5, 1},
               {10, 5, 2},
               {11, 5, 3},
               {1, 128, 1},
               {128, 128, 1},
               {129, 128, 2},
               {2147483647, 1024, 2097152},
               {5, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(CeilDivide(c.a, c.b), c.result) << c.a << "/" << c.b;
}

}  // namespace
}  // namespace text
