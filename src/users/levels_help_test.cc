// The level help screens: what each kind shows, and nothing else.
#include "users/levels_help.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testing/test_board.h"

namespace users {
namespace {

using ::testing::HasSubstr;
using testing_support::TestBoard;

// The kind is matched by case: "a" brings the access help, "A" nothing.
TEST(LevelsHelp, AccessSecurityAndNothingElse) {
  const struct {
    const char* kind;
    const char* contains;
    // Newlines in the whole transcript, so a line added to a help screen needs a new number here.
    long lines;
  } cases[] = {
      {"a", "\n=============\nACCESS LEVELS\n=============\n", 15},
      {"s", "    999 = SysOp (Not subject to security level restrictions, not subject to\n", 14},
      {"x", "", 0},
      {"A", "", 0}};
  for (const auto& c : cases) {
    // A fresh board for every row keeps the last screen out of the transcript being counted.
    TestBoard t;
    ShowLevelsHelp(t.board(), c.kind);
    const std::string& shown = t.console().transcript();
    EXPECT_THAT(shown, HasSubstr(c.contains)) << c.kind;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), c.lines) << c.kind;
    // The help goes to the caller alone and leaves no line in the node log.
    EXPECT_TRUE(t.NodeLog().empty()) << c.kind;
  }
}

}  // namespace
}  // namespace users
