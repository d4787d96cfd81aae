// The event service: the session timer's warning and cut-off, and the
// SysOp's function keys with the status line on row 25.
#include "session/events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/events.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "session/console_keys.h"
#include "testing/test_board.h"

namespace session {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

TEST(SessionTimer, WarnsAfterTheMinutesAndCutsOffOneMinuteLater) {
  TestBoard t;
  t.LogOnForTest();
  const double start = t.clock().Monotonic();
  auto warned = [&] {
    return t.console().transcript().find("ONE MINUTE LEFT") != std::string::npos;
  };
  // The caller answers a prompt every 100 seconds, so only the session timer can end the call.
  for (int i = 0; i < 5; ++i) t.dialogue().Wait(100).Type("x\r");
  t.dialogue().Wait(99).Do([&] { EXPECT_FALSE(warned()); }).Wait(2).Do([&] {
    EXPECT_TRUE(warned());
  });
  t.dialogue().Wait(50).Type("x\r").Wait(100).Type("x\r");
  core::StartSessionTimer(t.board(), 10, true);
  int code = t.RunStep([&] {
    for (;;) io::PromptInput(t.board(), 2);
  });
  EXPECT_EQ(code, 0);
  EXPECT_NEAR(t.clock().Monotonic() - start, 660, 1);
  EXPECT_THAT(t.NodeLog(), Contains("ONE MINUTE LEFT"));
  EXPECT_THAT(t.NodeLog(), Contains("TIME LIMIT EXPIRED"));
  EXPECT_THAT(t.console().transcript(), HasSubstr("Thanks for calling!"));
  EXPECT_GE(t.console().bells, 1);
}

TEST(SessionTimer, ZeroFiresAfterFiveSecondsAndNobodyOnLineIsNoCarrier) {
  TestBoard t;
  const double start = t.clock().Monotonic();
  core::StartSessionTimer(t.board(), 0, true);
  EXPECT_EQ(t.RunStep([&] {
    for (;;) core::IdleWait(t.board());
  }),
            0);
  EXPECT_NEAR(t.clock().Monotonic() - start, 5, 0.1);
  EXPECT_THAT(t.NodeLog(), Contains("NO CARRIER"));
}

TEST(Pause, AcrossMidnight) {
  TestBoard t;
  t.clock().Set("12-31-2026", "23:59:59");
  const double start = t.clock().Monotonic();
  io::Pause(t.board(), 3, false);
  EXPECT_NEAR(t.clock().Monotonic() - start, 3, 0.05);
  EXPECT_EQ(t.clock().Now().date, "01-01-2027");
}

TEST(Pause, InterruptedByAKey) {
  TestBoard t;
  t.dialogue().Wait(2).Type("x");
  const double start = t.clock().Monotonic();
  io::Pause(t.board(), 10, true);
  EXPECT_NEAR(t.clock().Monotonic() - start, 2, 0.05);
}

std::string StatusAfter(TestBoard& t, std::initializer_list<int> keys) {
  for (int key : keys) t.console().PressFunctionKey(key);
  t.RunStep([&] { ServiceEvents(t.board()); });
  std::string row = t.console().ScreenRow(25);
  return row.substr(row.find_first_not_of(' ') == std::string::npos ? 0
                                                                    : row.find_first_not_of(' '));
}

TEST(FunctionKeys, HelpLinesCycle) {
  TestBoard t;
  t.board().events.keys_enabled = true;
  EXPECT_EQ(StatusAfter(t, {1}),
            "F1:  Cycles through list of F key assignments  (Press F1 for MORE)");
  EXPECT_EQ(StatusAfter(t, {1, 1, 1, 1, 1, 1, 1, 1, 1}),
            "F10:  Clears this message line  (Press F1 for MORE)");
  EXPECT_EQ(StatusAfter(t, {1}),
            "F1:  Cycles through list of F key assignments  (Press F1 for MORE)");
  // Centred: starting column (78 - length) div 2 + 1, in reverse video with a blank each side.
  const std::string text = "F1:  Cycles through list of F key assignments  (Press F1 for MORE)";
  EXPECT_EQ(t.console().ScreenRow(25), std::string((78 - text.size()) / 2, ' ') + " " + text);
}

TEST(FunctionKeys, NobodyOnLine) {
  TestBoard t;
  t.board().events.keys_enabled = true;
  EXPECT_EQ(StatusAfter(t, {2}), "Nobody's on line");
  EXPECT_EQ(StatusAfter(t, {4}), "Nobody's on line");
  EXPECT_EQ(StatusAfter(t, {6}), "Can't CHAT - Nobody's on line!");
  EXPECT_EQ(StatusAfter(t, {7}), "Can't RESERVE system - Nobody's on line!");
  EXPECT_EQ(StatusAfter(t, {8}), "Can't DISCONNECT - Nobody's on line!");
  EXPECT_EQ(StatusAfter(t, {10}), "");
}

TEST(FunctionKeys, NotLoggedInYet) {
  TestBoard t;
  t.board().events.keys_enabled = true;
  t.board().call.remote = true;
  EXPECT_EQ(StatusAfter(t, {4}), "Caller is not logged in");
  EXPECT_EQ(StatusAfter(t, {6, 6}), "Can't CHAT - Caller is not logged in");
  EXPECT_FALSE(t.board().events.chat_active);
}

TEST(FunctionKeys, DisconnectNeedsTwoPressesAndTenCancels) {
  TestBoard t;
  t.board().events.keys_enabled = true;
  t.LogOnForTest(false);
  EXPECT_EQ(StatusAfter(t, {8}), "Press F8 again to DISCONNECT caller or F10 to CANCEL");
  EXPECT_EQ(StatusAfter(t, {10}),
            "All pending F key actions CANCELLED - Press F10 again to clear this line");
  EXPECT_EQ(StatusAfter(t, {8}), "Press F8 again to DISCONNECT caller or F10 to CANCEL");
  t.console().PressFunctionKey(8);
  EXPECT_EQ(t.RunStep([&] { ServiceEvents(t.board()); }), 0);
  EXPECT_THAT(t.NodeLog(), Contains("Local SysOp DISCONNECTED CALLER via F8"));
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("Thanks for calling!")));
}

TEST(FunctionKeys, HeldWhileRecordsAreWrittenThenServiced) {
  TestBoard t;
  t.board().events.keys_enabled = true;
  t.LogOnForTest(false);
  core::StartSessionTimer(t.board(), 0, true);
  t.console().PressFunctionKey(8);
  t.console().PressFunctionKey(8);
  t.console().Type("y");
  {
    core::EventsHeld held(t.board());
    t.clock().Advance(10);  // the timer is due too
    EXPECT_EQ(t.RunStep([&] { ServiceEvents(t.board()); }), -1);
    EXPECT_EQ(t.board().input.local_keys.size(), 1u);  // keys still come in
  }
  EXPECT_EQ(t.RunStep([&] { ServiceEvents(t.board()); }), 0);
  EXPECT_THAT(t.NodeLog(), Contains("Local SysOp DISCONNECTED CALLER via F8"));
}

TEST(FunctionKeys, ReservationOnlyForARemoteCaller) {
  TestBoard t;
  t.board().events.keys_enabled = true;
  t.LogOnForTest(true);
  EXPECT_EQ(StatusAfter(t, {7}), "Can't RESERVE system - Nobody's on line!");
  t.board().call.remote = true;
  EXPECT_EQ(StatusAfter(t, {7}),
            "Next call RESERVED for local SysOp - Press F10 to CANCEL reservation");
  EXPECT_TRUE(t.board().events.reservation);
}

TEST(FunctionKeys, SwitchesAndClock) {
  TestBoard t;
  t.board().events.keys_enabled = true;
  EXPECT_EQ(StatusAfter(t, {3}), "Speaker is OFF");
  EXPECT_EQ(t.ReadFile("speaker.log"), "0\r\n");
  EXPECT_EQ(StatusAfter(t, {3}), "Speaker is ON");
  EXPECT_EQ(StatusAfter(t, {5}), "Screen is OFF");
  EXPECT_EQ(t.ReadFile("screen.log"), "0\r\n");
  EXPECT_EQ(t.board().screen.colours.normal, 0);
  EXPECT_EQ(StatusAfter(t, {5}), "Screen is ON");
  EXPECT_EQ(StatusAfter(t, {9}), "Wednesday - December 23, 2026 - 10:00 a.m.");
}

TEST(FunctionKeys, CallerLines) {
  TestBoard t;
  t.board().events.keys_enabled = true;
  t.LogOnForTest(false);
  t.board().call.call_number = 42;
  t.board().call.line_speed = "38400";
  t.board().call.user.security_level = 10;
  t.board().call.user.last_on_time = "09:30:00";
  EXPECT_EQ(StatusAfter(t, {2}), "Test Caller - Testville, TS");
  EXPECT_EQ(StatusAfter(t, {4}), "Caller number:  42  Baud rate:  38400  (Press F4 for MORE)");
  EXPECT_EQ(StatusAfter(t, {4}),
            "Access level:  60 minute(s)  Security level:  10  (Press F4 for MORE)");
  StatusAfter(t, {4, 4, 4, 4});
  EXPECT_EQ(StatusAfter(t, {4}),
            "Time in:  9:30 a.m.  Time used:  0 minute(s)  (Press F4 for MORE)");
  EXPECT_EQ(StatusAfter(t, {4}), "Time remaining:  60 minute(s)  (Press F4 for MORE)");
  EXPECT_EQ(StatusAfter(t, {4}), "Caller number:  42  Baud rate:  38400  (Press F4 for MORE)");
}

TEST(FunctionKeys, StatusLineNeverReachesTheCaller) {
  TestBoard t;
  t.board().events.keys_enabled = true;
  t.LogOnForTest(false);
  t.ChangeSettings([](core::Settings& s) { s.com_port = 1; });
  t.board().call.port_open = true;
  t.port().carrier = true;
  StatusAfter(t, {1, 2, 4, 9});
  EXPECT_EQ(t.port().sent(), "");
}

}  // namespace
}  // namespace session
