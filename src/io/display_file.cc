#include "io/display_file.h"

#include "core/board.h"
#include "core/error_context.h"
#include "core/events.h"
#include "core/session_hooks.h"
#include "core/switches.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "store/text_file.h"
#include "text/text.h"

namespace io {

namespace {

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The number of a "~P05" or "~?03" command: read after the line's first two
// characters, so the command must open its line for its number to count.
int CommandNumber(std::string_view line, int max) {
  const std::string_view rest = line.size() > 2 ? line.substr(2) : std::string_view();
  return core::Clamp(text::RoundToInteger(text::ReadNumber(rest)), 1, max, 1);
}

struct Display {
  const Terminal& t;
  std::string_view name;
  bool questionnaire;  // "~?" asks for answers only in a poll file
  int line_counter = 0;
  bool force_read = false;
  bool console_channel = false;  // ANSI lines go to the local screen to render
};

// Runs the command of a line holding "~". The first test that matches wins.
void RunCommand(Display& d, std::string_view line) {
  const Terminal& t = d.t;
  core::Reply& flags = t.input.last;
  const std::string lower = text::Lower(line);
  if (Contains(lower, "~f")) {
    d.force_read = !d.force_read;
  } else if (Contains(lower, "~n") || Contains(lower, "~!")) {
    flags.nonstop = true;
  } else if (Contains(lower, "~p")) {
    io::Pause(t, CommandNumber(line, 99), false);
  } else if (Contains(lower, "~s")) {
    flags.nonstop = false;
    flags.cr = true;  // the More prompt comes at once, the count restarts
    MorePrompt(t, d.line_counter, false);
  } else if (Contains(lower, "~?") && d.questionnaire) {
    d.console_channel = false;
    d.force_read = false;
    if (t.events.hooks != nullptr) t.events.hooks->Questionnaire(d.name, CommandNumber(line, 999));
    d.line_counter = 0;
  }
  // Anything else with a "~" is a comment.
}

void ShowLine(Display& d, std::string_view raw) {
  const Terminal& t = d.t;
  const std::string line = text::RightTrim(raw);
  // Once a line with an ANSI sequence has come, the rest of the file goes to
  // the local screen through the console as well, so that colour and cursor
  // state set by one line carry on into the next. (The console takes ANSI
  // text with or without /SH; there is no refused shared open here.)
  if (!d.console_channel && Contains(line, "\x1b[")) d.console_channel = true;
  if (d.console_channel) {
    platform::Console& console = t.console;
    console.WriteAnsi(line);
    console.NewLine();
    if (t.Has("/AN")) console.NewLine();
    Out(t, line + "~a");  // the caller gets it as it stands
  } else {
    Out(t, line);
  }
}

void LogDisplayed(const Terminal& t, std::string_view name) {
  const std::string upper = text::Upper(name);
  if (upper.size() > 70) {
    t.Log("Displayed:");
    t.Log(upper);
  } else {
    t.Log("Displayed " + upper);
  }
}

}  // namespace

Keys ShowDisplayFile(core::Board& board, std::string_view skip_date, std::string_view name,
                     bool prompt_at_end, int reserved_lines) {
  const Terminal t(board);
  Keys keys = PollKey(t, true);
  if (skip_date == board.Today()) return keys;

  // The kind of file is told by its name without regard to case, so a
  // listing named in upper case in FILES.INI pages like one in lower case.
  const std::string lower_name = text::Lower(name);
  const bool poll_file = Contains(lower_name, ".pol");

  platform::TextFile file;
  {
    // A missing, misnamed or unreachable display file simply is not there.
    core::ErrorContext context(board, 64);
    file = store::OpenTextFile(board, name, store::OpenMode::kInput);
  }
  if (board.errors.file_ok && file.is_open()) {
    Display d{t, name, poll_file && !Contains(lower_name, "menu.pol")};
    // A listing's caller has already shown its heading line.
    if (EndsWith(lower_name, ".lst") || EndsWith(lower_name, ".wtg")) d.line_counter = 1;

    const char escape = static_cast<char>(t.switches.EscapeCharacter());
    std::string line;
    while (file.ReadLine(line)) {
      // A key typed now: CR holds the page at the next More check, the blank
      // goes nonstop, ESC stops the file unless it must be read.
      const Keys keys = PollKey(t, false);
      if (keys.abort && !d.force_read) break;
      // The modem's escape character would drop it to command mode.
      if (line.find(escape) != std::string::npos) line = text::RemoveChar(line, escape);
      if (!t.screen.speaker_on && line.find('\a') != std::string::npos) {
        line = text::RemoveChar(line, '\a');
      }
      if (Contains(line, "~")) {
        RunCommand(d, line);
        continue;
      }
      ShowLine(d, line);
      MorePrompt(t, d.line_counter, d.force_read);
    }
    file.Close();

    if (prompt_at_end && !t.input.last.abort) {
      if (reserved_lines == 0) {
        PressAnyKey(t);
      } else {
        int counter = reserved_lines + d.line_counter;
        MorePrompt(t, counter, false);
      }
    }
    if (!poll_file) LogDisplayed(t, name);
  }
  // A questionnaire leaves no flag behind.
  if (poll_file) PollKey(t, true);
  return FlagsNow(t.input.last);
}

}  // namespace io
