#include "users/user_index.h"

#include <gtest/gtest.h>

#include "testing/test_board.h"
#include "users/user_log_fixture.h"

namespace users {
namespace {

std::vector<int> Entries(const UserIndex& index) {
  return {index.entry.begin(), index.entry.end()};
}

TEST(UserIndexTest, ReadsTwentySixNumbersOrFallsBackToTheWholeFile) {
  const std::vector<int> ones(26, 1);
  std::vector<int> blocks;
  for (int k = 1; k <= 26; ++k) blocks.push_back(k * 3);
  std::string padded;
  for (int e : blocks) padded += "  " + std::to_string(e) + " \r\n";

  EXPECT_EQ(Entries(ParseUserIndex(fixture::IndexText(blocks))), blocks);
  EXPECT_EQ(Entries(ParseUserIndex(padded)), blocks);  // blanks around numbers
  EXPECT_EQ(Entries(ParseUserIndex("")), ones);
  std::vector<int> short_list(blocks.begin(), blocks.end() - 1);
  EXPECT_EQ(Entries(ParseUserIndex(fixture::IndexText(short_list))), ones);  // 25 numbers
  std::vector<int> falling = blocks;
  falling[10] = 2;
  EXPECT_EQ(Entries(ParseUserIndex(fixture::IndexText(falling))), ones);
  std::vector<int> zero = blocks;
  zero[0] = 0;
  EXPECT_EQ(Entries(ParseUserIndex(fixture::IndexText(zero))), ones);
}

TEST(UserIndexTest, LookUpGivesBlockStartEndMarkerAndTail) {
  UserIndex index;
  for (int k = 0; k < 26; ++k) index.entry[static_cast<std::size_t>(k)] = 10 * (k + 1);
  struct Case {
    const char* name;
    int start, end_marker, tail;
  };
  const Case cases[] = {
      {"Adam", 9, 21, 260},
      {"bob", 19, 31, 260},
      {"", 9, 21, 260},
      {"7up", 9, 21, 260},
      {"~x", 9, 21, 260},
      {"\x82"
       "bert",
       9, 21, 260},
      {"Yves", 249, 261, 260},
      {"zed", 259, 261, 260},  // k + 1 past 26 stays 26
  };
  for (const Case& c : cases) {
    const IndexRange r = LookUpUserIndex(index, c.name);
    EXPECT_EQ(r.start, c.start) << c.name;
    EXPECT_EQ(r.end_marker, c.end_marker) << c.name;
    EXPECT_EQ(r.tail, c.tail) << c.name;
  }
}

TEST(UserIndexTest, FirstRecordForLetterComesFromIndexLogWithinTheFile) {
  testing_support::TestBoard t;
  auto first_for = [&t](std::string_view name, int count) {
    return FirstRecordForLetter(LoadUserIndex(t.board().os.files), name, count);
  };
  EXPECT_EQ(first_for("m", 50), 1);  // no INDEX.LOG
  std::vector<int> entries;
  for (int k = 1; k <= 26; ++k) entries.push_back(k * 2);
  t.WriteFile("INDEX.LOG", fixture::IndexText(entries));
  EXPECT_EQ(first_for("m", 50), 26);
  EXPECT_EQ(first_for("Mary", 50), 26);
  EXPECT_EQ(first_for("z", 50), 1);  // 52 lies outside the file
  EXPECT_EQ(first_for("1", 50), 2);
}

}  // namespace
}  // namespace users
