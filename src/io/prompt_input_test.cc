// Prompted input on the scripted console and line: answers and flags, the
// editing keys, word wrap, the time limit, the break key and the hot keys.
#include "io/prompt_input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "io/prompts.h"
#include "testing/test_board.h"

namespace io {
namespace {

using ::testing::HasSubstr;
using testing_support::TestBoard;

struct Typed {
  const char* keys;
  int max;
  const char* answer;
  bool cr, abort, nonstop;
};

TEST(PromptInput, AnswersAndFlags) {
  const Typed cases[] = {
      {"m\r", 2, "m", false, false, false},
      {"mx", 2, "mx", false, false, false},  // the second character ends the line
      {"\r", 2, "", true, false, false},
      {"\x1b", 2, "", false, true, false},
      {"\x0b", 2, "", false, true, false},  // Ctrl-K
      {"\x18", 2, "", false, true, false},  // Ctrl-X
      {"~", 2, "", false, true, false},
      {" \r", 2, " ", false, false, true},
      {"ab\bc\r", 5, "ac", false, false, false},  // backspace
      {"\x7f\x7f"
       "ab\x7f\r",
       5, "a", false, false, false},                     // DEL, and nothing to delete
      {"A\aB\nC\x0c\r", 9, "abc", false, false, false},  // BEL, LF, FF ignored
      {"Joe Smith\r", 25, "joe smith", false, false, false},
  };
  for (const Typed& c : cases) {
    TestBoard t;
    t.LogOnForTest();
    t.console().Type(c.keys);
    t.RunStep([&] { PromptInput(t.board(), c.max); });
    const core::InputState& in = t.board().input;
    EXPECT_EQ(in.last.answer, c.answer) << c.keys;
    EXPECT_EQ(in.last.cr, c.cr) << c.keys;
    EXPECT_EQ(in.last.abort, c.abort) << c.keys;
    EXPECT_EQ(in.last.nonstop, c.nonstop) << c.keys;
    EXPECT_TRUE(in.last.local_key);
  }
}

// A caller who sends nonstop: what waits for the prompts stays bounded, the
// prompt is answered, and a later prompt is still served.
TEST(PromptInput, TypeAheadFloodIsBounded) {
  TestBoard t;
  t.LogOnForTest(false);
  t.port().carrier = true;
  t.port().Receive(std::string(1 << 20, 'x'));
  t.RunStep([&] { PromptInput(t.board(), 3); });
  EXPECT_EQ(t.board().input.last.answer, "xxx");
  EXPECT_LE(t.board().input.type_ahead.size(), kTypeAheadLimit);
  t.board().input.type_ahead.clear();
  t.port().Receive("ok\r");
  t.RunStep([&] { PromptInput(t.board(), 9); });
  EXPECT_EQ(t.board().input.last.answer, "ok");
}

TEST(PromptInput, ALineEndedByItsLengthEndsItsLine) {
  TestBoard t;
  t.LogOnForTest(false);
  t.console().Type("mx");
  t.RunStep([&] { PromptInput(t.board(), 2); });
  EXPECT_EQ(t.board().input.last.answer, "mx");
  EXPECT_THAT(t.console().transcript(), ::testing::EndsWith("mx\n"));
  EXPECT_EQ(t.port().sent(), "mx\r\n");
}

TEST(PromptInput, AnswerValueAndUpperCase) {
  TestBoard t;
  t.console().Type("  4 0.6xyz\r");
  t.RunStep([&] { PromptInput(t.board(), 20); });
  EXPECT_EQ(t.board().input.last.value, 41);
  EXPECT_EQ(t.board().input.last.upper, "  4 0.6XYZ");
}

TEST(PromptInput, TabsFromTheCallerBecomeBlanks) {
  TestBoard t;
  t.LogOnForTest(false);
  t.ChangeSettings([](core::Settings& s) { s.com_port = 1; });
  t.board().call.port_open = true;
  t.port().carrier = true;
  t.port().Receive("a\tb\r");
  t.RunStep([&] { PromptInput(t.board(), 78); });
  EXPECT_EQ(t.board().input.last.answer, "a        b");
  EXPECT_FALSE(t.board().input.last.local_key);

  t.board().call.user.tab_setting = 0;
  t.port().Receive("a\tb\r");
  t.RunStep([&] { PromptInput(t.board(), 78); });
  EXPECT_EQ(t.board().input.last.answer, "ab");

  t.board().call.user.tab_setting = 8;
  t.port().Receive("\t\r");
  t.RunStep([&] { PromptInput(t.board(), 5); });  // cut to the maximum length
  EXPECT_EQ(t.board().input.last.answer, "     ");
}

TEST(PromptInput, EchoToTheCallerAndMaskedEcho) {
  TestBoard t;
  t.LogOnForTest(false);
  t.ChangeSettings([](core::Settings& s) { s.com_port = 1; });
  t.board().call.port_open = true;
  t.port().carrier = true;
  t.board().input.echo_mask = true;
  t.port().Receive("se cret\r");
  t.RunStep([&] { PromptInput(t.board(), 25); });
  EXPECT_EQ(t.board().input.last.answer, "se cret");
  EXPECT_EQ(t.port().sent(), "******* \r\n");
  EXPECT_THAT(t.console().transcript(), ::testing::Not(HasSubstr("se cret")));
}

TEST(PromptInput, WordWrapCarriesThePartialWord) {
  TestBoard t;
  t.LogOnForTest();
  std::string first = std::string(70, 'a') + " abcdefg";  // 78 characters with a blank at 71
  t.console().Type(first + "hij\r");
  bool wrap = true;
  t.RunStep([&] { PromptInput(t.board(), 78, wrap); });
  EXPECT_TRUE(wrap);
  EXPECT_EQ(t.board().input.last.answer, std::string(70, 'a') + " ");
  t.RunStep([&] { PromptInput(t.board(), 78, wrap); });
  EXPECT_FALSE(wrap);
  EXPECT_EQ(t.board().input.last.answer, "abcdefghij");
}

TEST(PromptInput, WordWrapWithoutABlankCarriesNothing) {
  TestBoard t;
  t.LogOnForTest();
  t.console().Type(std::string(78, 'x') + "y\r");
  bool wrap = true;
  t.RunStep([&] { PromptInput(t.board(), 78, wrap); });
  EXPECT_EQ(t.board().input.last.answer, std::string(78, 'x'));
  t.RunStep([&] { PromptInput(t.board(), 78, wrap); });
  EXPECT_EQ(t.board().input.last.answer, "y");
}

TEST(PromptInput, TimeLimitEndsTheCallEvenWhileTyping) {
  TestBoard t;
  t.LogOnForTest();
  // A key every 10 seconds, never Enter: the line is due 300 s after the prompt began.
  for (int i = 0; i < 40; ++i) t.dialogue().Wait(10).Type("a");
  int code = t.RunStep([&] { PromptInput(t.board(), 78); });
  EXPECT_EQ(code, 0);
  EXPECT_THAT(t.console().transcript(), HasSubstr("INPUT TIME LIMIT EXPIRED"));
  EXPECT_THAT(t.console().transcript(), HasSubstr("Thanks for calling!"));
  EXPECT_THAT(t.NodeLog(), ::testing::Contains("INPUT TIME LIMIT EXPIRED"));
}

TEST(PromptInput, NoTimeLimitWithNobodyOnLine) {
  TestBoard t;
  t.dialogue().Wait(900).Type("l\r");
  EXPECT_EQ(t.RunStep([&] { PromptInput(t.board(), 2); }), -1);
  EXPECT_EQ(t.board().input.last.answer, "l");
}

TEST(PromptInput, CtrlCBreaksTheCallUnlessItIsTheEscapeCharacter) {
  TestBoard t;
  t.LogOnForTest();
  t.console().Type("ab\x03");
  EXPECT_EQ(t.RunStep([&] { PromptInput(t.board(), 10); }), 0);
  EXPECT_THAT(t.console().transcript(), HasSubstr("**BREAK**"));
  EXPECT_THAT(t.console().transcript(), ::testing::Not(HasSubstr("Thanks for calling!")));

  TestBoard s2("/RU /S2");
  s2.LogOnForTest();
  s2.console().Type(
      "a\x03"
      "b\r");
  EXPECT_EQ(s2.RunStep([&] { PromptInput(s2.board(), 10); }), -1);
  EXPECT_EQ(s2.board().input.last.answer, "ab");
}

TEST(PromptInput, HotKeysAfterLogOn) {
  TestBoard t;
  t.LogOnForTest();
  t.board().call.user.access_level = 60;
  t.console().Type("%\r");
  t.RunStep([&] { PromptInput(t.board(), 2); });
  EXPECT_THAT(t.console().transcript(), HasSubstr("60 minute(s) left"));
  EXPECT_EQ(t.board().input.last.answer, "%");

  t.console().Type("@\r");
  t.RunStep([&] { PromptInput(t.board(), 2); });
  EXPECT_THAT(t.console().transcript(), HasSubstr("Wednesday - December 23, 2026 - 10:00 a.m."));

  t.console().ClearTranscript();
  t.dialogue().Expect("Press any key to continue").Type(" ");
  t.console().Type("?\r");
  t.RunStep([&] { PromptInput(t.board(), 2); });
  EXPECT_THAT(t.console().transcript(), HasSubstr("HELP"));
}

TEST(PromptInput, NoHotKeysBeforeLogOn) {
  TestBoard t;
  t.board().call.local_mode = true;
  t.console().Type("%\r");
  t.RunStep([&] { PromptInput(t.board(), 2); });
  EXPECT_THAT(t.console().transcript(), ::testing::Not(HasSubstr("minute(s) left")));
}

TEST(Prompts, YesNo) {
  struct Case {
    const char* keys;
    const char* answer;
    int questions;
  };
  for (const Case& c : {Case{"Y\r", "y", 1}, Case{"x\rn\r", "n", 2}, Case{"\r", "n", 1},
                        Case{"\x1b", "n", 1}, Case{"yn", "yn", 1}}) {
    TestBoard t;
    t.console().Type(c.keys);
    t.RunStep([&] { YesNo(t.board(), "Log off"); });
    EXPECT_EQ(t.board().input.last.answer, c.answer) << c.keys;
    const std::string& out = t.console().transcript();
    int asked = 0;
    for (std::size_t at = 0; (at = out.find("Log off (y/N)?  ", at)) != std::string::npos; ++at)
      ++asked;
    EXPECT_EQ(asked, c.questions) << c.keys;
  }
}

TEST(Prompts, MorePromptPagesAndNonstop) {
  TestBoard t;
  t.LogOnForTest();
  t.board().call.user.screen_length = 23;
  int counter = 0;
  int prompts = 0;
  t.dialogue().Expect("More (CR), Nonstop (SPACE), Abort (ESC)").Do([&] { ++prompts; }).Type("\r");
  t.RunStep([&] {
    for (int line = 0; line < 30; ++line) {
      PollKey(t.board(), false);  // as every display does before its next line
      MorePrompt(t.board(), counter, false);
    }
  });
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(counter, 7);

  // "n" makes the rest nonstop; the next Press any key is skipped once.
  counter = 0;
  t.dialogue().Expect("More (CR)").Type("n");
  t.RunStep([&] {
    for (int line = 0; line < 60; ++line) {
      PollKey(t.board(), false);
      MorePrompt(t.board(), counter, false);
    }
  });
  EXPECT_TRUE(t.board().input.last.nonstop);
  t.console().ClearTranscript();
  t.RunStep([&] { PressAnyKey(t.board()); });
  EXPECT_EQ(t.console().transcript(), "");
  EXPECT_FALSE(t.board().input.last.nonstop);
}

TEST(Prompts, MorePromptAbortAndForceRead) {
  TestBoard t;
  t.LogOnForTest();
  t.board().call.user.screen_length = 2;
  int counter = 1;
  t.console().Type("a");
  t.RunStep([&] { MorePrompt(t.board(), counter, false); });
  EXPECT_TRUE(t.board().input.last.abort);

  counter = 1;
  t.console().ClearTranscript();
  t.console().Type("\r");
  t.RunStep([&] { MorePrompt(t.board(), counter, true); });
  EXPECT_THAT(t.console().transcript(), HasSubstr("More (CR), Nonstop (SPACE) "));
  EXPECT_THAT(t.console().transcript(), ::testing::Not(HasSubstr("Abort")));
}

TEST(Prompts, OneKeyPromptTimesOutAsCr) {
  TestBoard t;
  t.LogOnForTest();
  t.dialogue().Wait(400);
  EXPECT_EQ(t.RunStep([&] { OneKeyPrompt(t.board(), "Press any key to continue"); }), -1);
  EXPECT_EQ(t.board().input.last.answer, "");
}

}  // namespace
}  // namespace io

namespace io {
namespace {

// The MAIN menu receives a hot key as its answer, whatever the nested
// dialogue of its action read ("q" at the help screen's Press any key).
TEST(PromptInput, AHotKeyIsTheAnswerEvenAfterItsDialogueReadAKey) {
  TestBoard t;
  t.LogOnForTest();
  t.dialogue().Expect("Press any key to continue").Type("q");
  t.console().Type("?\r");
  t.RunStep([&] { PromptInput(t.board(), 2); });
  EXPECT_EQ(t.board().input.last.answer, "?");
  EXPECT_EQ(t.board().input.last.typed, "?");
}

// A forced chat in the middle of a word-wrapped line leaves the line's
// last blank known, so the partial word after it still moves on.
TEST(PromptInput, AForcedChatMidLineKeepsTheWrapCarry) {
  TestBoard t;
  t.LogOnForTest(false);
  t.ChangeSettings([](core::Settings& s) { s.com_port = 1; });
  t.board().call.port_open = true;
  t.port().carrier = true;
  t.board().events.keys_enabled = true;
  const std::string before = std::string(60, 'a') + " bcd";
  t.dialogue()
      .Type(before)
      .Expect(" bcd")
      .PressFunctionKey(6)
      .PressFunctionKey(6)
      .Expect("CHAT MODE is ACTIVE")
      .Type("hi there\r")
      .Type("\x1b")
      .Expect("Press any key to continue")
      .Type(" ")
      .Type(std::string(78 - before.size(), 'e'));
  bool wrap = true;
  t.RunStep([&] { PromptInput(t.board(), 78, wrap); });
  EXPECT_TRUE(wrap);
  EXPECT_EQ(t.board().input.last.answer, std::string(60, 'a') + " ");
  EXPECT_EQ(t.board().input.carry, "bcd" + std::string(78 - before.size(), 'e'));
}

}  // namespace
}  // namespace io
