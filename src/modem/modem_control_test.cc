// The board's side of the modem on a scripted line: opening the port (and
// why it will not open), commands and their tries, answering a call, the
// connect speed, carrier loss and release.
#include "modem/modem_control.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/run_control.h"
#include "io/prompt_input.h"
#include "line/com_port.h"
#include "testing/test_board.h"

namespace modem {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

void UseLine(TestBoard& t) {
  t.ChangeSettings([](core::Settings& s) {
    s.com_port = 1;
    s.modem_timer = 2;
  });
  t.board().call.port_open = true;
}

TEST(ModemCommand, OkOnTheFirstTry) {
  TestBoard t("/RU /DE");
  UseLine(t);
  t.port().modem = [](const std::string&) { return std::string("\r\nOK\r\n"); };
  t.RunStep([&] { ModemCommand(t.board(), "atz"); });
  EXPECT_EQ(t.port().sent(), "ATZ\r\n");
  EXPECT_THAT(t.NodeLog(), Contains("DEBUG:  Modem command = ATZ"));
  EXPECT_THAT(t.NodeLog(), Contains("DEBUG:  Modem response = \rOK\r"));
}

TEST(ModemCommand, SilentModemGetsThreeTriesAndOneFailure) {
  TestBoard t("/RU /DE");
  UseLine(t);
  const double start = t.clock().Monotonic();
  t.RunStep([&] { ModemCommand(t.board(), "ath0"); });
  EXPECT_EQ(t.port().sent(), "ATH0\r\nATH0\r\nATH0\r\n");
  EXPECT_NEAR(t.clock().Monotonic() - start, 6.0, 0.1);
  int failures = 0;
  for (const std::string& line : t.NodeLog()) failures += line == "ERROR:  [ ATH0 ] command failed";
  EXPECT_EQ(failures, 1);
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("command failed")));
}

TEST(ModemCommand, OkOnTheThirdTryIsSuccess) {
  TestBoard t;
  UseLine(t);
  int tries = 0;
  t.port().modem = [&](const std::string&) { return ++tries == 3 ? "OK\r\n" : ""; };
  t.RunStep([&] { ModemCommand(t.board(), "ath0"); });
  EXPECT_EQ(tries, 3);
  EXPECT_THAT(t.NodeLog(), Not(Contains(HasSubstr("command failed"))));
}

TEST(ModemCommand, NullModemAndNoPortSendNothing) {
  TestBoard nu("/RU /NU");
  UseLine(nu);
  nu.RunStep([&] { ModemInit(nu.board(), true); });
  EXPECT_EQ(nu.port().sent(), "");
  TestBoard none;
  none.ChangeSettings([](core::Settings& s) { s.com_port = 0; });
  none.RunStep([&] { ModemInit(none.board(), true); });
  EXPECT_EQ(none.port().sent(), "");
}

TEST(OpenComPort, TheNamedPortIsWhatVekoIniSaysAtItsSpeed) {
  TestBoard t;
  t.ChangeSettings([](core::Settings& s) {
    s.com_port = 2;
    s.com2_device = "telnet:2323";
    s.telnet_speed = "57600";
  });
  t.board().call.line_speed = "2400";
  t.RunStep([&] { OpenComPort(t.board(), false); });
  EXPECT_EQ(t.port().choice.device, "telnet:2323");
  EXPECT_EQ(t.port().choice.telnet_speed, "57600");
  EXPECT_EQ(t.port().settings.speed, "2400");
  EXPECT_FALSE(t.board().call.remote);
}

TEST(OpenComPort, AFailedOpenSaysWhyOnTheConsoleBesideTheReport) {
  const struct {
    const char* device;
    const char* open_error;
    const char* reason;
  } cases[] = {
      {"telnet:2323,ssh:2222", "SSH host key ssh_host_ed25519_key cannot be read as a private key",
       "COM1: SSH host key ssh_host_ed25519_key cannot be read as a private key"},
      {"/dev/ttyS9", "", "COM1 (/dev/ttyS9): No such device"},
  };
  for (const auto& c : cases) {
    TestBoard t;
    t.WriteFile("VEKO.INI", std::string("COM_PORT=1\r\nCOM1_DEVICE=") + c.device + "\r\n");
    t.port().fail_open = true;
    t.port().open_error = c.open_error;
    EXPECT_EQ(t.Run(), 0);
    const std::string& console = t.console().transcript();
    EXPECT_THAT(console, HasSubstr(std::string(c.reason) + "\n\nERROR:  Device unavailable\n"))
        << console;
    EXPECT_THAT(t.NodeLog(), Contains(c.reason));
    EXPECT_THAT(t.NodeLog(), Contains("ERROR:  Device unavailable"));
    EXPECT_THAT(t.NodeLog(), Contains(HasSubstr("(Error 68 at line number")));
  }
}

TEST(ModemInit, FullSetUpSequence) {
  TestBoard t("/RU /S2=043");
  UseLine(t);
  t.port().modem = [](const std::string&) { return std::string("OK\r\n"); };
  t.RunStep([&] { ModemInit(t.board(), true); });
  EXPECT_EQ(t.port().sent(), "ATZ\r\nATH0\r\nATE0F1M0Q0V1X1S0=1\r\nATS2=43S12=50\r\n");
  t.port().ClearSent();
  TestBoard skip("/RU /SK");
  UseLine(skip);
  skip.port().modem = t.port().modem;
  skip.RunStep([&] { ModemInit(skip.board(), false); });
  EXPECT_EQ(skip.port().sent(), "ATH0\r\nATE0F1M0Q0V1X1S0=1\r\n");
}

struct Connect {
  const char* message;
  const char* shown;
  const char* speed;
};

TEST(AnswerCall, ConnectSpeeds) {
  const Connect cases[] = {
      {"\r\nCONNECT 2400/REL\r\n", "CONNECT 2400 RELIABLE", "2400"},
      {"\r\nCONNECT\r\n", "CONNECT 300", "300"},
      {"\r\nCONNECT 1200 more text\r\n", "CONNECT 1200", "1200"},
      {"\r\nCONNECT 38400\r\n", "CONNECT 38400", "38400"},
      {"\r\nCONNECT 115200/ARQ\r\n", "CONNECT 115200", "115200"},
  };
  for (const Connect& c : cases) {
    TestBoard t;
    UseLine(t);
    t.dialogue().Expect("RING:  Waiting for CARRIER").Wait(1).Do([&] {
      t.port().carrier = true;
      t.port().Receive(c.message);
    });
    EXPECT_EQ(t.RunStep([&] { AnswerCall(t.board()); }), -1) << c.message;
    EXPECT_THAT(t.console().transcript(), HasSubstr(std::string("\n") + c.shown + "\n"));
    EXPECT_EQ(t.board().call.line_speed, c.speed);
    EXPECT_TRUE(t.board().call.remote);
    EXPECT_EQ(t.port().settings.speed, c.speed);
    EXPECT_EQ(t.ReadFile("call.log"), "1\r\n");
    EXPECT_THAT(t.NodeLog(),
                Contains("RING:  Waiting for CARRIER on December 23, 2026 at 10:00 a.m."));
  }
}

TEST(AnswerCall, NoCarrierWithinTheTimer) {
  TestBoard t;
  UseLine(t);
  t.ChangeSettings([](core::Settings& s) { s.carrier_detect_timer = 10; });
  t.WriteFile("call.log", "41\r\n");
  t.board().call.call_number = 41;
  const double start = t.clock().Monotonic();
  EXPECT_EQ(t.RunStep([&] { AnswerCall(t.board()); }), 0);
  EXPECT_NEAR(t.clock().Monotonic() - start, 10.0, 0.5);
  EXPECT_THAT(t.NodeLog(), Contains("NO CARRIER"));
  EXPECT_EQ(t.ReadFile("call.log"), "42\r\n");  // a ring that never connected still counts
}

TEST(AnswerCall, NoConnectMessage) {
  TestBoard t;
  UseLine(t);
  t.dialogue().Expect("RING").Do([&] { t.port().carrier = true; });
  EXPECT_THROW(t.RunStep([&] { AnswerCall(t.board()); }), core::BoardError);

  TestBoard gone;  // the carrier came and went again before the message
  UseLine(gone);
  gone.dialogue().Expect("RING").Do([&] { gone.port().carrier = true; }).Wait(1).Do([&] {
    gone.port().carrier = false;
  });
  EXPECT_EQ(gone.RunStep([&] { AnswerCall(gone.board()); }), 0);
  EXPECT_THAT(gone.console().transcript(), HasSubstr("\nNO CARRIER\n"));
}

TEST(AnswerCall, NullModemKeepsTheSpeed) {
  TestBoard t("/RU /NU");
  UseLine(t);
  t.board().call.line_speed = "9600";
  t.dialogue().Expect("RING").Do([&] { t.port().carrier = true; });
  EXPECT_EQ(t.RunStep([&] { AnswerCall(t.board()); }), -1);
  EXPECT_THAT(t.console().transcript(), HasSubstr("CONNECT 9600 (Null modem)"));
}

TEST(CarrierLoss, DroppedCarrierEndsTheCall) {
  TestBoard t;
  UseLine(t);
  t.LogOnForTest(false);
  t.port().carrier = true;
  t.dialogue().Wait(5).Do([&] { t.port().carrier = false; });
  EXPECT_EQ(t.RunStep([&] { io::PromptInput(t.board(), 2); }), 0);
  EXPECT_THAT(t.console().transcript(), HasSubstr("\nDROPPED CARRIER\n"));
  EXPECT_THAT(t.NodeLog(), Contains("DROPPED CARRIER"));
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("Thanks for calling!")));
}

TEST(ReleaseModem, EscapeResetAndOffHook) {
  TestBoard t;
  UseLine(t);
  t.board().call.remote = true;
  t.port().carrier = true;
  t.port().modem = [&](const std::string& command) {
    if (command == "ATH0") t.port().carrier = false;
    return std::string("OK\r\n");
  };
  t.RunStep([&] { ReleaseModem(t.board()); });
  EXPECT_FALSE(t.board().call.remote);
  EXPECT_THAT(t.port().sent(), HasSubstr("\r\n\x03\x03\x03"));
  EXPECT_THAT(t.port().sent(), HasSubstr("ATH0\r\nATE0F1M0Q0V1X1S0=1\r\n"));
  EXPECT_THAT(t.port().sent(), ::testing::EndsWith("ATH1M0\r\n"));
  EXPECT_THAT(t.console().transcript(), HasSubstr("Deinitializing modem...\n\nGoing off hook"));
}

TEST(ReleaseModem, CarrierThatNeverDropsIsLoggedAndLeft) {
  TestBoard t;
  UseLine(t);
  t.board().call.remote = true;
  t.port().carrier = true;
  t.port().modem = [](const std::string&) { return std::string("OK\r\n"); };
  t.RunStep([&] { ReleaseModem(t.board()); });
  EXPECT_THAT(t.NodeLog(), Contains("Carrier still present after 30 seconds - going off hook"));
  EXPECT_THAT(t.port().sent(), ::testing::EndsWith("ATH1M0\r\n"));
}

// The telnet modem answers as it is written to: set-up, answering and release
// run the same dialogue as on a wire, without the pauses; the serial modem
// still gets every one of them.
TEST(BuiltInModem, SameDialogueWithoutThePauses) {
  for (const bool at_once : {false, true}) {
    TestBoard t("/RU /DE");
    UseLine(t);
    t.port().answers_at_once = at_once;
    t.port().modem = [&](const std::string& command) {
      if (command.find("ATH0") != std::string::npos) t.port().carrier = false;
      return std::string("\r\nOK\r\n");
    };
    double start = t.clock().Monotonic();
    t.RunStep([&] { ModemInit(t.board(), true); });
    EXPECT_EQ(t.port().sent(), "ATZ\r\nATH0\r\nATE0F1M0Q0V1X1S0=1\r\nATS2=3S12=50\r\n");
    EXPECT_NEAR(t.clock().Monotonic() - start, at_once ? 0 : 8, 0.1) << at_once;
    EXPECT_THAT(t.NodeLog(), Contains("DEBUG:  Modem response = \rOK\r"));

    t.dialogue().Expect("RING:  Waiting for CARRIER").Do([&] {
      t.port().carrier = true;
      t.port().Receive("\r\nCONNECT 38400\r\n");
    });
    start = t.clock().Monotonic();
    EXPECT_EQ(t.RunStep([&] { AnswerCall(t.board()); }), -1);
    EXPECT_LT(t.clock().Monotonic() - start, at_once ? 0.1 : 2.5) << at_once;
    EXPECT_EQ(t.board().call.line_speed, "38400");

    t.port().ClearSent();
    start = t.clock().Monotonic();
    t.RunStep([&] { ReleaseModem(t.board()); });
    EXPECT_THAT(t.port().sent(), HasSubstr("\r\n\x03\x03\x03"
                                           "ATH0\r\nATE0F1M0Q0V1X1S0=1\r\n"));
    EXPECT_EQ(t.port().escapes, at_once ? 1 : 0);
    EXPECT_NEAR(t.clock().Monotonic() - start, at_once ? 0 : 9, 0.2) << at_once;
  }
}

// A caller who reads slowly holds the writer up, not the board: the console's
// keys are served meanwhile, and a caller who goes ends the wait.
TEST(ComWrite, WaitsForASlowReaderServingTheConsole) {
  TestBoard t;
  UseLine(t);
  t.LogOnForTest(false);
  t.port().carrier = true;
  t.port().backlogged_turns = 50;
  t.console().Type("k");
  t.RunStep([&] { line::ComWrite(t.board(), "text\r"); });
  EXPECT_EQ(t.port().backlogged_turns, 0);
  EXPECT_EQ(t.port().sent(), "text\r\n");
  ASSERT_EQ(t.board().input.local_keys.size(), 1u);
  EXPECT_EQ(t.board().input.local_keys.front(), 'k');

  t.port().backlogged_turns = 1000000;
  t.port().carrier = false;
  t.RunStep([&] { line::ComWrite(t.board(), "more"); });
  EXPECT_GT(t.port().backlogged_turns, 999990);
}

TEST(BuiltInModem, WaitEndsWithTheResultLineNotBefore) {
  TestBoard t("/RU /DE");
  UseLine(t);
  t.port().answers_at_once = true;
  // The echo and an information line first; the result only half a second on.
  t.port().modem = [&](const std::string& command) { return command + "\r\r\nVEKO\r\n"; };
  t.dialogue().Wait(0.5).Do([&] { t.port().Receive("\r\nOK\r\n"); });
  const double start = t.clock().Monotonic();
  t.RunStep([&] { ModemCommand(t.board(), "ati"); });
  EXPECT_NEAR(t.clock().Monotonic() - start, 0.5, 0.1);
  EXPECT_THAT(t.NodeLog(), Contains("DEBUG:  Modem response = ATI\r\rVEKO\r\rOK\r"));
  EXPECT_THAT(t.NodeLog(), Not(Contains(HasSubstr("command failed"))));
}

}  // namespace
}  // namespace modem
