// The version line: its colours, where it goes and whether it is logged.
#include "io/version_banner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/test_board.h"

namespace io {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

// A remote caller on an open line with its carrier.
void PutCallerOnLine(TestBoard& t) {
  t.LogOnForTest(false);
  t.board().call.port_open = true;
  t.port().open = true;
  t.port().carrier = true;
}

TEST(VersionBanner, ColoursWhereItGoesAndTheLog) {
  const struct {
    bool colour_adapter;
    const char* tail;
    int background;
  } colours[] = {{true, "/RU", 1},
                 {true, "/MO", 0},
                 {true, "/CO /MO", 0},
                 {false, "/RU", 0},
                 {false, "/CO", 0}};
  for (const auto& c : colours) {
    TestBoard t(c.tail);
    t.console().colour_adapter = c.colour_adapter;
    ShowVersionBanner(t.board(), false, false);
    EXPECT_EQ(t.console().foreground, 7) << c.tail;
    EXPECT_EQ(t.console().background, c.background) << c.tail << " adapter " << c.colour_adapter;
  }

  TestBoard t;
  PutCallerOnLine(t);
  ShowVersionBanner(t.board(), false, true);  // local only, logged
  EXPECT_THAT(t.console().transcript(), HasSubstr("\nVEKO Version 2.47.C\n"));
  EXPECT_THAT(t.port().sent(), Not(HasSubstr("VEKO")));
  ShowVersionBanner(t.board(), true, false);  // to the caller too, not logged
  EXPECT_THAT(t.port().sent(), HasSubstr("\r\nVEKO Version 2.47.C\r\n"));
  EXPECT_THAT(t.NodeLog(), ElementsAre("VEKO Version 2.47.C"));
}

}  // namespace
}  // namespace io
