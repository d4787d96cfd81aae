// Reporting errors: the error line and its detail, the recovery at the MAIN
// menu or the end of the run, and the counter that bounds a run.
#include "session/errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/test_board.h"

namespace session {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

// What the MAIN menu loop does with an error of one of its menus.
int RaiseIn(TestBoard& t, const char* unit, int number) {
  return t.RunStep([&] {
    try {
      RunUnit(t.board(), unit, [&] { throw core::BoardError(number); });
    } catch (const core::BoardError& error) {
      ReportError(t.board(), error, "main");
    }
  });
}

TEST(Errors, ReportAfterLogOnGoesOn) {
  TestBoard t;
  t.LogOnForTest();
  t.board().input.echo_mask = true;
  EXPECT_EQ(RaiseIn(t, "sub1", 61), -1);
  EXPECT_THAT(t.console().transcript(), HasSubstr("\nERROR:  Disk full\n"));
  EXPECT_EQ(t.console().bells, 1);
  EXPECT_THAT(t.NodeLog(), Contains("ERROR:  Disk full"));
  EXPECT_THAT(
      t.NodeLog(),
      Contains(::testing::MatchesRegex(R"(\(Error 61 at line number [0-9]+ in SUB1 module\))")));
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("(Error 61")));  // only with /DE
  EXPECT_FALSE(t.board().input.echo_mask);
  EXPECT_EQ(t.board().errors.counter, 2);  // its own report and the unit's 200
}

TEST(Errors, ReportBeforeLogOnEndsTheRun) {
  TestBoard t;
  t.board().call.local_mode = true;  // on line, but the log-on is not complete
  EXPECT_EQ(RaiseIn(t, "sub1", 61), 0);
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("Thanks for calling!")));
  EXPECT_THAT(t.NodeLog(), Contains(::testing::StartsWith("Run completed")));
}

TEST(Errors, FifthErrorOutsideTheMainLineEndsTheRun) {
  TestBoard t;
  t.LogOnForTest();
  for (int i = 0; i < 4; ++i) ASSERT_EQ(RaiseIn(t, "sub2", 61), -1) << i;
  EXPECT_EQ(RaiseIn(t, "sub2", 61), 0);
  EXPECT_THAT(t.console().transcript(), HasSubstr("Thanks for calling!"));
}

TEST(Errors, TenthErrorOfTheMainLineEndsTheRun) {
  TestBoard t;
  t.LogOnForTest();
  auto main_error = [&] {
    return t.RunStep([&] { ReportError(t.board(), core::BoardError(5), "main"); });
  };
  for (int i = 0; i < 9; ++i) ASSERT_EQ(main_error(), -1) << i;
  EXPECT_EQ(main_error(), 0);
  EXPECT_THAT(
      t.NodeLog(),
      Contains(::testing::MatchesRegex(R"(\(Error 5 at line number [0-9]+ in MAIN module\))")));
}

TEST(Errors, DetailLineWithDebugAndPrinter) {
  TestBoard t("/RU /DE /ER");
  t.LogOnForTest();
  t.RunStep([&] { ReportError(t.board(), 57, 812, 3, "com1", "sub3"); });
  const std::string detail =
      "(Error 57 at line number 812 in SUB3 module - Device code 3 via COM1)";
  EXPECT_THAT(t.console().transcript(), HasSubstr(detail));
  EXPECT_THAT(t.NodeLog(), Contains(detail));
  ASSERT_EQ(t.printer().lines.size(), 4u);
  EXPECT_EQ(t.printer().lines[1], "12-23-2026 10:00:00");
  EXPECT_EQ(t.printer().lines[2], "ERROR:  Device I/O error");
  EXPECT_EQ(t.printer().lines[3], detail);

  TestBoard plain("/RU /DE");
  plain.LogOnForTest();
  plain.RunStep([&] { ReportError(plain.board(), 53, 0, 0, "", "main"); });
  EXPECT_THAT(plain.NodeLog(), Contains("(Error 53 at line number 0 in MAIN module)"));
}

TEST(Errors, TextTable) {
  EXPECT_EQ(core::ErrorText(53), "File not found");
  EXPECT_EQ(core::ErrorText(255), "Call synchronization failure");
  EXPECT_EQ(core::ErrorText(21), "Unassigned error");
  EXPECT_EQ(core::ErrorText(1000), "Unassigned error");
}

TEST(Errors, AgreedRecoveries) {
  TestBoard t;
  Board& b = t.board();
  EXPECT_TRUE(core::AbsorbError(b, 6));
  EXPECT_FALSE(core::AbsorbError(b, 9));
  {
    core::ErrorContext chat(b, 9);
    EXPECT_TRUE(core::AbsorbError(b, 9));
  }
  b.errors.file_ok = true;
  EXPECT_TRUE(core::AbsorbError(b, 53));
  EXPECT_FALSE(b.errors.file_ok);
  EXPECT_FALSE(core::AbsorbError(b, 76));
  {
    core::ErrorContext display(b, 64);
    EXPECT_TRUE(core::AbsorbError(b, 75));
    EXPECT_EQ(b.errors.context, 1);
  }
  EXPECT_EQ(b.errors.context, 0);
  EXPECT_FALSE(core::AbsorbError(b, 70));
}

// The line is out of step when the READY menu begins: error 255, reported,
// and the program end hangs the modem up. /IG does not hide it.
TEST(Errors, CarrierAtTheReadyMenu) {
  TestBoard t("/RU /IG");
  t.WriteFile("VEKO.INI", "COM_PORT=1\r\nMODEM_TIMER=1\r\n");
  t.port().modem = [](const std::string&) { return std::string("\r\nOK\r\n"); };
  t.port().carrier = true;
  EXPECT_EQ(t.Run(), 0);
  EXPECT_THAT(t.NodeLog(), Contains("ERROR:  Call synchronization failure"));
  EXPECT_THAT(t.console().transcript(), HasSubstr("Deinitializing modem..."));
  EXPECT_THAT(t.port().sent(), HasSubstr("ATH1M0\r\n"));
}

TEST(Errors, IgnoreCarrierStillServesWithoutCarrier) {
  TestBoard t("/RU /IG");
  t.WriteFile("VEKO.INI", "COM_PORT=1\r\nMODEM_TIMER=1\r\n");
  t.port().modem = [](const std::string&) { return std::string("\r\nOK\r\n"); };
  t.dialogue().Expect("Local (CR), Quit (ESC)").Type("q\r");
  EXPECT_EQ(t.Run(), 1);
  EXPECT_THAT(t.NodeLog(), Not(Contains("ERROR:  Call synchronization failure")));
}

}  // namespace
}  // namespace session
