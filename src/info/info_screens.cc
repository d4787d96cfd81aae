#include "info/info_screens.h"

#include <array>
#include <cctype>

#include "core/board.h"
#include "core/version.h"
#include "info/who_is_on_screen.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "io/version_banner.h"
#include "line/com_port.h"
#include "rights/access.h"
#include "text/dates.h"
#include "text/text.h"

#ifndef VEKO_BUILD_DATE
#define VEKO_BUILD_DATE ""
#endif

namespace info {

namespace {

const std::string kProduct = "VEKO for Linux";

void ShowLines(const io::Terminal& t, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) io::Out(t, line);
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

std::string BuildDate(std::string_view given, std::string_view compiler_date) {
  if (given.size() == 10 && given[2] == '-' && given[5] == '-' && AllDigits(given.substr(0, 2)) &&
      AllDigits(given.substr(3, 2)) && AllDigits(given.substr(6))) {
    return std::string(given);
  }
  if (given.size() == 10 && given[4] == '-' && given[7] == '-' && AllDigits(given.substr(0, 4)) &&
      AllDigits(given.substr(5, 2)) && AllDigits(given.substr(8))) {
    return std::string(given.substr(5, 2)) + "-" + std::string(given.substr(8, 2)) + "-" +
           std::string(given.substr(0, 4));
  }
  // __DATE__: "Mmm dd yyyy", the day blank-padded ("Mar  7 1994").
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (compiler_date.size() == 11) {
    for (std::size_t m = 0; m < kMonths.size(); ++m) {
      if (compiler_date.substr(0, 3) != kMonths[m]) continue;
      std::string day(compiler_date.substr(4, 2));
      if (day[0] == ' ') day[0] = '0';
      const std::string month = (m + 1 < 10 ? "0" : "") + std::to_string(m + 1);
      return month + "-" + day + "-" + std::string(compiler_date.substr(7, 4));
    }
  }
  return "01-01-2000";
}

void InfoMenu(core::Board& board) {
  const io::Terminal t(board);
  using Role = io::Command::Role;
  io::Menu menu{"INFO",
                {
                    {"Help", [&](auto&) { ShowKeysHelp(t); }, Role::kDefault},
                    {"Program", [&](auto&) { ShowProgramInfo(t); }},
                    {"Description", [&](auto&) { ShowDescription(t); }},
                    {"Version", [&](auto&) { io::ShowVersionBanner(t, true, true); }},
                    {"Copyright", [&](auto&) { ShowCopyright(t, false); }},
                    {"Quit", {}, Role::kQuit},
                }};
  // Who is on the other lines: only a board of several lines has them.
  if (board.line.several) {
    menu.commands.insert(menu.commands.end() - 1, {"Who", [&](auto&) { ShowWhoIsOn(board); }});
  }
  while (!io::RunMenu(t, menu).quit()) {
  }
}

void ShowKeysHelp(const io::Terminal& t) {
  ShowLines(t, {
                   "",
                   "HELP",
                   "",
                   "   CR = The ENTER key (also pauses/resumes most displays)",
                   "SPACE = The SPACE bar (causes most displays to scroll nonstop)",
                   "  ESC = The ESCAPE key (aborts/cancels/exits/quits all operations)",
                   "    ^ = The CONTROL key (used in combination with other keys)",
                   "   ^[ = Emulates the ESC key",
                   "   ^C = The BREAK key (logs you off and saves your 'mail waiting' info)",
                   "   ^K = Emulates the ESC key",
                   "   ^Q = Resumes most displays",
                   "   ^S = Pauses most displays",
                   "   ^X = Emulates the ESC key",
               });
  // The writer would take this "~" for the start of a control code, so the
  // tilde goes out by hand and the writer only ends the line.
  constexpr std::string_view kTilde = "    ~";
  t.console.Write(kTilde);
  if (t.call.remote) line::ComWrite(t.line, kTilde);
  io::Out(t, " = Emulates the ESC key");
  ShowLines(t, {
                   "    @ = Displays the day, date and current time",
                   "    $ = Displays your 'mail waiting' info (like the Search command)",
                   "    % = Reports number of minutes of on-line time remaining",
                   "    ? = Displays this message",
                   "",
                   "The ESC key aborts, cancels, exits or quits *ALL* operations",
                   "- The keys that emulate ESC may be used in place of ESC",
                   "",
                   "Entering the first letter of a command will cause it to execute",
                   "- Entering a CR will execute the default menu command",
               });
  io::PressAnyKey(t);
  if (rights::HasLevel(t, rights::LevelTest::kPlain, 998)) {
    io::Out(t, "");
    io::Out(t, std::string(rights::SysopTitle(t)) +
                   ":  Use /INCLUDE:filename[.INC] to load text files into messages");
  }
  // Whatever was typed meanwhile must not reach the prompt the caller came from.
  io::PollKey(t, true);
  t.Log("Displayed HELP");
}

void ShowCopyright(const io::Terminal& t, bool pause) {
  ShowLines(t, {
                   "",
                   kProduct + " " + std::string(core::kVersion),
                   "Copyright (C) the VEKO developers.  All rights reserved.",
                   "The program, its documentation and the files that come with it are the",
                   "work of the VEKO developers and are protected by copyright.",
                   "",
                   "WARNING:  Copying this program or any part of it for others, selling it,",
                   "changing it, or taking it apart to learn how it works is not permitted",
                   "without the written consent of the VEKO developers.  The SysOp may make",
                   "the copies needed to run and back up this board.  Unauthorized copying",
                   "or changing of this program or its files is a breach of copyright and",
                   "may be prosecuted.",
               });
  if (pause) io::PressAnyKey(t);
  t.Log("Displayed VEKO COPYRIGHT INFO");
}

void ShowDescription(const io::Terminal& t) {
  ShowLines(t, {
                   "",
                   kProduct + " " + std::string(core::kVersion) +
                       " is a single-line bulletin board system that",
                   "serves one caller at a time, through a Hayes-compatible modem or its own",
                   "telnet modem.  Callers read and write messages in message groups, send",
                   "private mail, list, search, upload and download files, read bulletins,",
                   "answer polls and open door programs.  The SysOp follows every call at the",
                   "console, can chat with the caller and keeps the user file and logs in order.",
                   "Plain text files are all it takes to set it up.",
               });
  t.Log("Displayed VEKO DESCRIPTION INFO");
}

void ShowProgramInfo(const io::Terminal& t) {
  const std::string built = text::LongDate(BuildDate(VEKO_BUILD_DATE, __DATE__));
  const std::pair<std::string_view, std::string> facts[] = {
      {"Program", kProduct + " " + std::string(core::kVersion)},
      {"Built", built},
      {"Function", "Electronic bulletin board system"},
      {"Class", "Communications software for one line and the local console"},
      {"Language", "C++20, built with CMake"},
      {"Made by", "the VEKO developers"},
  };
  io::Out(t, "");
  for (const auto& [label, value] : facts) {
    io::Out(t, text::RightJustify(label, 9) + ":  " + value);
  }
  t.Log("Displayed VEKO PROGRAM INFO");
}

}  // namespace info
