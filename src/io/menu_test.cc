// Menus and pickers from their tables: the prompt line, which command an
// answer chooses under each matching rule, and the picker's loop.
#include "io/menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/test_board.h"

namespace io {
namespace {

using ::testing::HasSubstr;
using Role = Command::Role;

Menu Messages(Match match) {
  return Menu{"MESSAGES",
              {
                  {"Read", {}, Role::kDefault},
                  {"Write", {}, Role::kPlain, "we"},
                  {"Groups", {}},
                  Command::Number("#", {}),
                  {"Search", {}},
                  Command::Hidden("x", {}),
                  {"Quit", {}, Role::kQuit},
              },
              4,
              match};
}

Reply Answer(std::string answer, bool cr = false, bool abort = false) {
  Reply reply;
  reply.answer = answer;
  reply.value = static_cast<std::int32_t>(std::atoi(answer.c_str()));
  reply.cr = cr;
  reply.abort = abort;
  return reply;
}

TEST(Menu, PromptLineMarksTheDefaultAndTheWayOut) {
  EXPECT_EQ(PromptLine(Messages(Match::kWhole)), "Read (CR), Write, Groups, #, Search, Quit (ESC)");
}

TEST(Menu, WhatAnAnswerChooses) {
  struct Case {
    Reply reply;
    Match match;
    const char* chosen;  // the command's word, "x" for the hidden key, "" for none
  };
  const Case cases[] = {
      {Answer("r"), Match::kWhole, "Read"},
      {Answer("", true), Match::kWhole, "Read"},
      {Answer("e"), Match::kWhole, "Write"},  // a second key
      {Answer("rx"), Match::kWhole, ""},      // MAIN's rule: the whole answer
      {Answer("rx"), Match::kFirstLetter, "Read"},
      {Answer("12"), Match::kWhole, "#"},
      {Answer("0"), Match::kWhole, ""},  // a number must be above 0
      {Answer("", false, true), Match::kWhole, "Quit"},
      {Answer("s", false, true), Match::kWhole, "Quit"},  // the abort flag first
      {Answer("x"), Match::kWhole, "x"},
      {Answer("?"), Match::kWhole, ""},
  };
  for (const Case& c : cases) {
    const Menu menu = Messages(c.match);
    const Command* command = Choose(menu, c.reply);
    const std::string chosen = command == nullptr ? ""
                               : command->hidden  ? command->keys
                                                  : command->word;
    EXPECT_EQ(chosen, c.chosen) << "answer \"" << c.reply.answer << "\"";
  }
}

TEST(Menu, RunShowsTheFrameAndRunsTheChoice) {
  testing_support::TestBoard t;
  t.LogOnForTest();
  std::string ran;
  const Menu menu{"TEST",
                  {
                      {"Alpha", [&](const Reply& r) { ran = "alpha " + r.answer; }, Role::kDefault},
                      {"Quit", {}, Role::kQuit},
                  }};
  t.console().Type("a\r");
  MenuChoice choice;
  t.RunStep([&] { choice = RunMenu(t.board(), menu); });
  EXPECT_EQ(ran, "alpha a");
  EXPECT_FALSE(choice.quit());
  EXPECT_THAT(t.console().transcript(), HasSubstr("\nTEST\n\nAlpha (CR), Quit (ESC)\n: "));
  t.console().Type("\x1b");
  t.RunStep([&] { choice = RunMenu(t.board(), menu); });
  EXPECT_TRUE(choice.quit());
}

TEST(Picker, ListsTakesAndQuits) {
  testing_support::TestBoard t;
  t.LogOnForTest();
  int lists = 0;
  std::vector<std::string> offered;
  const Picker picker{"GROUPS", "Enter group number", 4, [&] { ++lists; },
                      [&](const Reply& r) {
                        offered.push_back(r.answer);
                        return r.value == 2;
                      }};
  t.console().Type("\rl\rzz\r2\r");
  bool taken = false;
  t.RunStep([&] { taken = RunPicker(t.board(), picker); });
  EXPECT_TRUE(taken);
  EXPECT_EQ(lists, 2);
  EXPECT_THAT(offered, ::testing::ElementsAre("zz", "2"));
  EXPECT_THAT(t.console().transcript(),
              HasSubstr("\nGROUPS\n\nEnter group number, List (CR), Quit (ESC)\n: "));

  t.console().Type("q\r");
  t.RunStep([&] { taken = RunPicker(t.board(), picker); });
  EXPECT_FALSE(taken);
}

}  // namespace
}  // namespace io
