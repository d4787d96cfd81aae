#include "netmodem/hayes_emulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace netmodem {
namespace {

using Release = HayesEmulator::Release;

// Answers a call at t = 10 the way the board does: read the RING, flush,
// then watch the carrier. The CONNECT message is left unread.
void AnswerAtTen(HayesEmulator& modem) {
  ASSERT_TRUE(modem.IncomingCall(8.5));
  ASSERT_EQ(modem.TakeForBoard(9.0), "\r\nRING\r\n");
  ASSERT_EQ(modem.TakeForBoard(9.0), "");
  ASSERT_TRUE(modem.Carrier(10.0));
}

TEST(HayesEmulator, CommandLinesAndAnswers) {
  struct Case {
    std::string setup, input, answer;
  };
  const std::vector<Case> cases = {
      {"", "AT\r", "AT\r\r\nOK\r\n"},  // echo is on until ATE0
      {"", "ATE0\r", "ATE0\r\r\nOK\r\n"},
      {"ATE0\r", "at\r", "\r\nOK\r\n"},
      {"ATE0\r", "ATE0F1M0Q0V1X1S0=1\r\n", "\r\nOK\r\n"},
      {"ATE0\r", "ATS2=3S12=50\r\nATS2?\r", "\r\nOK\r\n\r\n003\r\n\r\nOK\r\n"},
      {"ATE0\r", "ATH1M0\r\n", "\r\nOK\r\n"},
      {"ATE0\r", "AT&F&C1&D2\\N0%C0\r", "\r\nOK\r\n"},
      {"ATE0\r", "ATZ\r\n", "\r\nOK\r\n\n"},  // the reset turns the echo back on for the LF
      {"ATE0\r", "ATI\r", "\r\nVEKO telnet modem\r\n\r\nOK\r\n"},
      {"ATE0\rATI\r", "A/", "\r\nVEKO telnet modem\r\n\r\nOK\r\n"},
      {"ATE0\r", "ATV0\r", "0\r"},
      {"ATE0\rATV0\r", "ATX9\r", "4\r"},
      {"ATE0\r", "ATQ1\r", ""},
      {"ATE0\rATQ1\r", "ATQ0\r", "\r\nOK\r\n"},
      {"ATE0\r", "ATX9\r", "\r\nERROR\r\n"},
      {"ATE0\r", "ATK3\r", "\r\nOK\r\n"},  // a command of some other modem: taken as it comes
      {"ATE0\r", "ATS100=1\r", "\r\nERROR\r\n"},
      {"ATE0\r", "ATS0=256\r", "\r\nERROR\r\n"},
      {"ATE0\r", "ATK\bE0\r", "\r\nOK\r\n"},
      {"ATE0\r", "AT" + std::string(300, 'E') + "\r", "\r\nERROR\r\n"},
      {"ATE0\r", "noise\n\x03\xff AT\r", "\r\nOK\r\n"},
      {"ATE0\r", "ATD5551234\r", "\r\nNO DIALTONE\r\n"},
      {"ATE0\r", "ATA\r", "\r\nNO CARRIER\r\n"},
      {"ATE0\r", "ATO\r", "\r\nNO CARRIER\r\n"},
  };
  for (const Case& c : cases) {
    HayesEmulator modem;
    modem.FromBoard(c.setup, 0);
    modem.TakeForBoard(0);
    modem.FromBoard(c.input, 0);
    EXPECT_EQ(modem.TakeForBoard(0), c.answer) << "after " << c.setup << " input " << c.input;
  }
}

TEST(HayesEmulator, RingThenConnectOnlyAfterTheBoardHasReadAndFlushed) {
  HayesEmulator modem;
  ASSERT_TRUE(modem.IncomingCall(0));
  // Nothing happens while the board has not read the RING.
  EXPECT_FALSE(modem.Carrier(2.0));
  EXPECT_EQ(modem.TakeForBoard(2.0), "\r\nRING\r\n");
  EXPECT_FALSE(modem.Carrier(2.5));
  // A flush that comes after the delay must not eat the CONNECT.
  modem.Tick(4.0);
  EXPECT_EQ(modem.TakeForBoard(4.0), "");
  EXPECT_TRUE(modem.Carrier(4.0));
  EXPECT_EQ(modem.TakeForBoard(6.0), "\r\nCONNECT 38400\r\n");
  EXPECT_TRUE(modem.OnLine());

  // A timely flush: the carrier rises one second after the RING was read.
  HayesEmulator timely;
  timely.IncomingCall(0);
  timely.TakeForBoard(0.1);
  timely.TakeForBoard(0.2);
  EXPECT_FALSE(timely.Carrier(1.05));
  EXPECT_TRUE(timely.Carrier(1.1));

  // A board that does not watch the carrier (/IG) still gets its CONNECT
  // at the read after the delay.
  HayesEmulator ignoring;
  ignoring.IncomingCall(0);
  ignoring.TakeForBoard(0.1);
  ignoring.TakeForBoard(0.2);
  ignoring.Tick(1.0);
  EXPECT_EQ(ignoring.TakeForBoard(1.0), "");
  ignoring.Tick(2.2);
  EXPECT_EQ(ignoring.TakeForBoard(2.2), "\r\nCONNECT 38400\r\n");
}

// A call that comes in while the board is still setting the modem up is
// answered only after a RING the board read at its READY menu.
TEST(HayesEmulator, RingDuringTheSetUpIsNotAnswered) {
  HayesEmulator modem;
  modem.FromBoard("ATZ\r", 0);
  modem.IncomingCall(0.05);
  EXPECT_EQ(modem.TakeForBoard(0.1), "ATZ\r\r\nOK\r\n\r\nRING\r\n");  // read with the answer to ATZ
  EXPECT_EQ(modem.TakeForBoard(0.2), "");
  modem.FromBoard("ATE0\r", 1);  // the set-up goes on
  EXPECT_EQ(modem.TakeForBoard(1), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(modem.TakeForBoard(1.1), "");
  EXPECT_FALSE(modem.Carrier(3));
  modem.Tick(6.1);  // the next RING reaches the READY menu
  EXPECT_EQ(modem.TakeForBoard(6.1), "\r\nRING\r\n");
  EXPECT_EQ(modem.TakeForBoard(6.2), "");
  EXPECT_FALSE(modem.Carrier(6.5));
  EXPECT_TRUE(modem.Carrier(7.3));
  EXPECT_EQ(modem.TakeForBoard(7.3), "\r\nCONNECT 38400\r\n");
}

// With the options of the telnet port: the RING the set-up took is rung again
// as soon as the board has been quiet for a moment, and answered at once.
TEST(HayesEmulator, RingDuringTheSetUpIsRungAgainOnceTheSetUpIsOver) {
  HayesEmulator modem({.answer_delay = 0, .ring_again_after_setup = 0.1});
  // A caller who dialled before the board started: the board's flush as it
  // opens the line reads the RING, before any command.
  modem.IncomingCall(0);
  modem.BoardOpened(0);
  EXPECT_EQ(modem.TakeForBoard(0), "\r\nRING\r\n");
  EXPECT_EQ(modem.TakeForBoard(0), "");
  EXPECT_FALSE(modem.Carrier(0.05));
  modem.FromBoard("ATZ\r", 0.06);
  EXPECT_EQ(modem.TakeForBoard(0.07), "ATZ\r\r\nOK\r\n");
  // A pause in the set-up: the RING rung again then is read with the answer
  // to the next command, and that does not count either.
  modem.Tick(0.2);
  modem.FromBoard("ATE0\r", 0.2);
  EXPECT_EQ(modem.TakeForBoard(0.2), "\r\nRING\r\nATE0\r\r\nOK\r\n");
  EXPECT_EQ(modem.TakeForBoard(0.2), "");
  EXPECT_FALSE(modem.Carrier(0.25));
  modem.Tick(0.25);
  EXPECT_EQ(modem.TakeForBoard(0.25), "");  // still within the set-up
  modem.Tick(0.31);
  EXPECT_EQ(modem.TakeForBoard(0.31), "\r\nRING\r\n");  // at the READY menu
  EXPECT_EQ(modem.TakeForBoard(0.32), "");
  EXPECT_TRUE(modem.Carrier(0.32));
  EXPECT_EQ(modem.TakeForBoard(0.32), "\r\nCONNECT 38400\r\n");
}

// The board read a RING and waits for the carrier; that caller hangs up
// before the answer. The next caller is picked up without another RING read.
TEST(HayesEmulator, CallAfterADroppedRingIsAnswered) {
  HayesEmulator modem({.answer_delay = 0});
  modem.FromBoard("ATE0\r", 0);
  modem.TakeForBoard(0);
  modem.IncomingCall(1);
  EXPECT_EQ(modem.TakeForBoard(1), "\r\nRING\r\n");
  modem.RemoteHangup();                  // gone before the board flushed
  EXPECT_EQ(modem.TakeForBoard(1), "");  // the flush
  EXPECT_FALSE(modem.Carrier(1.1));
  ASSERT_TRUE(modem.IncomingCall(3));
  EXPECT_TRUE(modem.Carrier(3.01));
  EXPECT_EQ(modem.TakeForBoard(3.01), "\r\nRING\r\n\r\nCONNECT 38400\r\n");
}

TEST(HayesEmulator, BoardsOwnEscapeNeedsNoGuardTime) {
  HayesEmulator modem;
  modem.FromBoard("ATE0\r", 0);
  modem.TakeForBoard(0);
  AnswerAtTen(modem);
  modem.TakeForBoard(10);
  modem.FromBoard("text\x03", 10.0);
  modem.EscapeNow();
  EXPECT_FALSE(modem.OnLine());
  EXPECT_EQ(modem.TakeForCaller(), "text\x03");
  EXPECT_EQ(modem.TakeForBoard(10.0), "\r\nOK\r\n");
  EXPECT_TRUE(modem.Carrier(10.0));
  modem.EscapeNow();  // in command mode already: nothing
  EXPECT_EQ(modem.TakeForBoard(10.0), "");
}

TEST(HayesEmulator, AnswerVariants) {
  {  // the connect speed and the answer delay are options; X0 gives a bare CONNECT
    HayesEmulator modem({.connect_speed = "115200", .answer_delay = 0});
    modem.FromBoard("ATE0X0\r", 0);
    modem.TakeForBoard(0);
    modem.IncomingCall(0);
    modem.TakeForBoard(0);
    modem.TakeForBoard(0);
    EXPECT_TRUE(modem.Carrier(0));
    EXPECT_EQ(modem.TakeForBoard(0), "\r\nCONNECT\r\n");
  }
  {  // ATA answers at once
    HayesEmulator modem;
    modem.FromBoard("ATE0S0=0\r", 0);
    modem.TakeForBoard(0);
    modem.IncomingCall(1);
    EXPECT_EQ(modem.TakeForBoard(1), "\r\nRING\r\n");
    modem.FromBoard("ATA\r", 1.1);
    EXPECT_TRUE(modem.Carrier(1.1));
    EXPECT_EQ(modem.TakeForBoard(1.1), "\r\nCONNECT 38400\r\n");
  }
  {  // S0=2: the second ring, six seconds on, is answered
    HayesEmulator modem;
    modem.FromBoard("ATE0S0=2\r", 0);
    modem.TakeForBoard(0);
    modem.IncomingCall(0);
    modem.TakeForBoard(0.1);
    modem.TakeForBoard(0.2);
    EXPECT_FALSE(modem.Carrier(3));
    modem.Tick(6);
    EXPECT_EQ(modem.TakeForBoard(6.1), "\r\nRING\r\n");
    modem.TakeForBoard(6.2);
    EXPECT_FALSE(modem.Carrier(7.0));
    EXPECT_TRUE(modem.Carrier(7.2));
  }
  {  // Q1: no RING text; the first empty read counts as having seen it
    HayesEmulator modem;
    modem.FromBoard("ATE0Q1\r", 0);
    modem.TakeForBoard(0);
    modem.IncomingCall(0);
    EXPECT_EQ(modem.TakeForBoard(0.5), "");
    EXPECT_FALSE(modem.Carrier(1.4));
    EXPECT_TRUE(modem.Carrier(1.5));
    EXPECT_EQ(modem.TakeForBoard(1.5), "");
  }
}

TEST(HayesEmulator, UnansweredCallRingsOnThenGivesUp) {
  HayesEmulator modem({.rings_before_giving_up = 3});
  modem.FromBoard("ATE0S0=0\r", 0);
  modem.TakeForBoard(0);
  modem.IncomingCall(0);
  std::string seen;
  for (double t = 0; t < 30; t += 0.5) {
    modem.Tick(t);
    seen += modem.TakeForBoard(t);
    modem.Carrier(t);
  }
  EXPECT_EQ(seen, "\r\nRING\r\n\r\nRING\r\n\r\nRING\r\n");
  EXPECT_EQ(modem.TakeRelease(), Release::kNoAnswer);
  EXPECT_TRUE(modem.IncomingCall(31));  // the line is free again
}

TEST(HayesEmulator, BusyWhileRingingOnLineOrOffHook) {
  HayesEmulator modem;
  modem.FromBoard("ATE0\r", 0);
  ASSERT_TRUE(modem.IncomingCall(0));
  EXPECT_FALSE(modem.IncomingCall(0.1));  // ringing
  modem.FromBoard("ATH1M0\r", 0.2);  // the SysOp takes the line: the ringing caller is turned away
  EXPECT_EQ(modem.TakeRelease(), Release::kBusy);
  EXPECT_FALSE(modem.IncomingCall(0.3));  // off hook
  modem.FromBoard("ATH0\r", 0.4);
  EXPECT_TRUE(modem.IncomingCall(0.5));  // on hook again
  modem.TakeForBoard(0.5);
  modem.TakeForBoard(0.5);
  ASSERT_TRUE(modem.Carrier(2));
  EXPECT_FALSE(modem.IncomingCall(3));  // a call under way
}

TEST(HayesEmulator, CallerHangsUpWhileRinging) {
  HayesEmulator modem;
  modem.FromBoard("ATE0\r", 0);
  modem.TakeForBoard(0);
  modem.IncomingCall(1);
  modem.RemoteHangup();
  EXPECT_EQ(modem.TakeForBoard(1.1), "");  // the unread RING is taken back
  EXPECT_FALSE(modem.Carrier(5));
  EXPECT_TRUE(modem.IncomingCall(6));
}

TEST(HayesEmulator, DataPassesOnlyOnLine) {
  HayesEmulator modem;
  modem.FromBoard("ATE0\r", 0);
  modem.TakeForBoard(0);
  ASSERT_TRUE(modem.IncomingCall(8.5));
  modem.FromCaller("early");  // before the answer: lost, as on a phone line
  EXPECT_EQ(modem.TakeForBoard(9.0), "\r\nRING\r\n");
  modem.TakeForBoard(9.0);
  ASSERT_TRUE(modem.Carrier(10.0));
  modem.TakeForBoard(10);
  modem.FromCaller("abc\r");
  modem.FromBoard("ATH0\r\n\xff", 10.1);  // data, not a command
  EXPECT_EQ(modem.TakeForBoard(10.2), "abc\r");
  EXPECT_EQ(modem.TakeForCaller(), "ATH0\r\n\xff");
  EXPECT_TRUE(modem.Carrier(10.3));
}

// Steps after a call was answered at t = 10 with S2=3 and S12=50.
struct EscapeCase {
  const char* name;
  std::vector<std::pair<double, std::string>> writes;
  double check_at;
  bool command_mode;
  std::string to_caller;
};

TEST(HayesEmulator, EscapeSequenceWithGuardTimes) {
  const std::string esc = "\x03\x03\x03";
  const std::vector<EscapeCase> cases = {
      {"guarded", {{11, "\r\n"}, {12.0, esc}}, 13.0, true, "\r\n"},
      {"trailing guard not over yet", {{11, "\r\n"}, {12.0, esc}}, 12.9, false, "\r\n"},
      {"no silence before", {{11, "x"}, {11.5, esc}}, 14, false, "x" + esc},
      {"broken after", {{11, "x"}, {12.5, esc}, {13.0, "y"}}, 14.5, false, "x" + esc + "y"},
      {"a fourth one", {{11, "x"}, {12.5, esc + "\x03"}}, 14.5, false, "x" + esc + "\x03"},
      {"too slow between", {{12, "\x03"}, {12.5, "\x03"}, {13.6, "\x03"}}, 20, false, esc},
      {"one at a time in time", {{12, "\x03"}, {12.5, "\x03"}, {13.0, "\x03"}}, 14.0, true, ""},
      {"plus signs are data", {{12, "+++"}}, 14, false, "+++"},
  };
  for (const EscapeCase& c : cases) {
    HayesEmulator modem;
    modem.FromBoard("ATE0S2=3S12=50\r", 0);
    modem.TakeForBoard(0);
    AnswerAtTen(modem);
    modem.TakeForBoard(10);
    for (const auto& [at, bytes] : c.writes) modem.FromBoard(bytes, at);
    modem.Tick(c.check_at);
    EXPECT_EQ(!modem.OnLine(), c.command_mode) << c.name;
    EXPECT_EQ(modem.TakeForBoard(c.check_at), c.command_mode ? "\r\nOK\r\n" : "") << c.name;
    EXPECT_EQ(modem.TakeForCaller(), c.to_caller) << c.name;
    EXPECT_TRUE(modem.Carrier(c.check_at)) << c.name;  // the call stays up either way
  }
}

TEST(HayesEmulator, EscapeRegisterAndGuardTimeAreSettings) {
  HayesEmulator modem;
  modem.FromBoard("ATE0S2=43S12=25\r", 0);
  modem.TakeForBoard(0);
  AnswerAtTen(modem);
  modem.TakeForBoard(10);
  modem.FromBoard("+++", 10.6);
  modem.Tick(11.05);
  EXPECT_TRUE(modem.OnLine());  // half a second of guard, not yet over
  modem.Tick(11.2);
  EXPECT_FALSE(modem.OnLine());
  EXPECT_EQ(modem.TakeForBoard(11.2), "\r\nOK\r\n");

  HayesEmulator disabled;
  disabled.FromBoard("ATE0S2=200\r", 0);
  disabled.TakeForBoard(0);
  AnswerAtTen(disabled);
  disabled.FromBoard("\xc8\xc8\xc8", 12);
  disabled.Tick(14);
  EXPECT_TRUE(disabled.OnLine());
}

TEST(HayesEmulator, CommandModeDuringACall) {
  struct Case {
    std::string command, answer;
    bool carrier;
    Release release;
  };
  const std::vector<Case> cases = {
      {"ATH0\r\n", "\r\nOK\r\n", false, Release::kHungUp},
      {"ATZ\r", "\r\nOK\r\n", false, Release::kHungUp},
      {"ATH1\r", "\r\nOK\r\n", true, Release::kNone},  // already off hook with the call
      {"ATO\r", "\r\nCONNECT 38400\r\n", true, Release::kNone},
      {"ATA\r", "\r\nERROR\r\n", true, Release::kNone},
  };
  for (const Case& c : cases) {
    HayesEmulator modem;
    modem.FromBoard("ATE0S2=3\r", 0);
    modem.TakeForBoard(0);
    AnswerAtTen(modem);
    modem.TakeForBoard(10);
    modem.FromBoard("\x03\x03\x03", 12);
    modem.Tick(13);
    modem.TakeForBoard(13);
    modem.FromCaller("typed in command mode");  // no one to give it to
    modem.FromBoard(c.command, 13.5);
    EXPECT_EQ(modem.TakeForBoard(13.6), c.answer) << c.command;
    EXPECT_EQ(modem.Carrier(13.6), c.carrier) << c.command;
    EXPECT_EQ(modem.TakeRelease(), c.release) << c.command;
  }
}

TEST(HayesEmulator, ReturnToDataModeWithATO) {
  HayesEmulator modem;
  modem.FromBoard("ATE0S2=3\r", 0);
  modem.TakeForBoard(0);
  AnswerAtTen(modem);
  modem.FromBoard("\x03\x03\x03", 12);
  modem.Tick(13);
  modem.FromBoard("ATO\r", 13.5);
  modem.TakeForBoard(13.5);
  EXPECT_TRUE(modem.OnLine());
  modem.FromBoard("more", 13.6);
  modem.FromCaller("reply");
  EXPECT_EQ(modem.TakeForCaller(), "more");
  EXPECT_EQ(modem.TakeForBoard(13.7), "reply");
}

TEST(HayesEmulator, RemoteHangupDropsTheCarrier) {
  HayesEmulator modem;
  modem.FromBoard("ATE0\r", 0);
  modem.TakeForBoard(0);
  AnswerAtTen(modem);
  modem.TakeForBoard(10);
  modem.FromCaller("bye");
  modem.RemoteHangup();
  EXPECT_FALSE(modem.Carrier(11));
  EXPECT_EQ(modem.TakeForBoard(11), "bye\r\nNO CARRIER\r\n");
  EXPECT_EQ(modem.TakeRelease(), Release::kNone);  // nothing left to close
  modem.FromBoard("AT\r", 12);                     // back in command mode
  EXPECT_EQ(modem.TakeForBoard(12), "\r\nOK\r\n");
}

// The board's release of the modem at the end of a call, step by step.
TEST(HayesEmulator, TheBoardsReleaseSequence) {
  HayesEmulator modem;
  modem.FromBoard("ATZ\r\n", 0);
  modem.FromBoard("ATH0\r\n", 2);
  modem.FromBoard("ATE0F1M0Q0V1X1S0=1\r\n", 4);
  modem.FromBoard("ATS2=3S12=50\r\n", 6);
  modem.TakeForBoard(8);
  AnswerAtTen(modem);
  modem.TakeForBoard(10);
  modem.FromBoard("Thanks for calling!\r\n", 20);
  modem.FromBoard("\r\n", 20.1);
  modem.FromBoard("\x03\x03\x03", 21.2);  // a 1 s pause, the escape, MODEM_TIMER 2
  modem.Tick(23.2);
  EXPECT_EQ(modem.TakeForBoard(23.2), "\r\nOK\r\n");
  modem.FromBoard("ATH0\r\n", 23.3);
  EXPECT_EQ(modem.TakeForBoard(25.3), "\r\nOK\r\n");
  EXPECT_EQ(modem.TakeRelease(), Release::kHungUp);
  EXPECT_EQ(modem.TakeForCaller(), "Thanks for calling!\r\n\r\n");
  modem.FromBoard("ATE0F1M0Q0V1X1S0=1\r\n", 25.4);
  EXPECT_FALSE(modem.Carrier(27.4));
  modem.FromBoard("ATH1M0\r\n", 27.5);
  EXPECT_EQ(modem.TakeForBoard(29.5), "\r\nOK\r\n\r\nOK\r\n");
  EXPECT_FALSE(modem.IncomingCall(30));
}

}  // namespace
}  // namespace netmodem
