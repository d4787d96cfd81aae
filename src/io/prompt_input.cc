#include "io/prompt_input.h"

#include <algorithm>
#include <optional>

#include "core/events.h"
#include "core/session_hooks.h"
#include "io/open_prompt.h"
#include "io/output.h"
#include "line/com_port.h"
#include "text/text.h"

namespace io {

namespace {

constexpr int kMaxLine = 78;
constexpr std::string_view kHotKeys = "@$%?";

bool IsAbortKey(unsigned char c) { return c == 11 || c == 24 || c == 27 || c == '~'; }

// One console key if one waits (LocalKeyFlag true), else everything waiting
// at the line (LocalKeyFlag false).
std::string GetInput(const Terminal& t) {
  core::ServiceEvents(t.events);
  core::InputState& in = t.input;
  while (!in.local_keys.empty()) {
    unsigned char key = in.local_keys.front();
    in.local_keys.pop_front();
    if (IsAbortKey(key) && t.clock.Monotonic() < in.page_escapes_until) continue;
    in.last.local_key = true;
    return std::string(1, static_cast<char>(key));
  }
  in.last.local_key = false;
  return line::ReadComInput(t.line);
}

char CursorCharacter(const Terminal& t) {
  if (t.Has("/HA")) return static_cast<char>(254);
  if (t.Has("/BL")) return static_cast<char>(219);
  if (t.Has("/TH")) return '_';
  if (t.Has("/DA")) return '-';
  return static_cast<char>(22);
}

// The input routine draws its own cursor on the console: the cursor
// character and a blank, the console cursor left on the cursor character so
// that the next echo overwrites it. Drawn again only when something moved it.
void DrawCursor(const Terminal& t, bool buffer_empty) {
  core::InputState& in = t.input;
  platform::Console& console = t.console;
  const core::Colours& colours = t.screen.colours;
  int colour = (buffer_empty || t.Has("/FL")) ? colours.cursor : colours.normal;
  if (t.Has("/SO")) colour = colours.normal;
  if (in.cursor_drawn && console.Column() == in.cursor_column) return;
  int column = console.Column();
  console.SetColour(colour, colours.background);
  std::string cursor(1, CursorCharacter(t));
  if (column < platform::kScreenColumns) cursor += ' ';
  console.Write(cursor);
  NormalColour(t);
  console.MoveCursor(console.Row(), column);
  in.cursor_drawn = true;
  in.cursor_column = column;
}

// A hot key typed alone, once the caller has logged on, runs its action; the
// menu then gets the key itself as its answer, whatever the action read.
void RunHotKey(const Terminal& t, const Reply& reply) {
  if (!t.call.SomebodyOnLine() || t.call.last_on.empty() || reply.typed.size() != 1) return;
  if (kHotKeys.find(reply.typed[0]) == std::string_view::npos || t.events.hooks == nullptr) return;
  ResultsKept kept(t);
  t.events.hooks->HotKey(reply.typed[0]);
}

}  // namespace

ResultsKept::ResultsKept(const Terminal& t)
    : input_(t.input), saved_(t.input.last), carry_(t.input.carry) {}

ResultsKept::~ResultsKept() {
  input_.last = saved_;
  input_.carry = carry_;
}

std::string ReplaceChar(std::string_view text, char c, std::string_view replacement) {
  std::string result;
  result.reserve(text.size());
  for (char ch : text) {
    if (ch == c) {
      result += replacement;
    } else {
      result += ch;
    }
  }
  return result;
}

void RemoveInputCursor(const Terminal& t) {
  core::InputState& in = t.input;
  NormalColour(t);
  if (!in.cursor_drawn) return;
  in.cursor_drawn = false;
  t.console.MoveCursor(t.console.Row(), in.cursor_column);
  Out(t, in.ended_by_length ? "" : " ");
}

Reply PromptInput(const Terminal& t, int max_length) {
  bool wrap = false;
  return PromptInput(t, max_length, wrap);
}

Reply PromptInput(const Terminal& t, int max_length, bool& wrap) {
  core::InputState& in = t.input;
  platform::Console& console = t.console;
  if (max_length < 1) max_length = 1;
  if (max_length > kMaxLine) max_length = kMaxLine;

  // The line being typed belongs to this prompt alone: a dialogue that
  // interrupts it (a forced chat) has lines of its own, and shows this
  // prompt again when it ends.
  std::string buffer;
  std::optional<PromptOpen> open(std::in_place, t, buffer);
  int last_blank = 0;         // position in the buffer of the last blank typed
  int last_blank_column = 0;  // the console column after it
  Reply reply;
  in.last = reply;
  in.ended_by_length = false;
  in.cursor_drawn = false;

  if (wrap && !in.carry.empty()) {
    std::string carry = in.carry;
    const std::size_t text = carry.find_first_not_of(' ');
    carry.erase(0, text == std::string::npos ? carry.size() : text);
    Out(t, carry + "~;");
    buffer = carry.substr(0, static_cast<std::size_t>(max_length));
  }
  in.carry.clear();

  const double deadline = t.clock.Monotonic() + kInputSeconds;
  const char escape = static_cast<char>(t.switches.EscapeCharacter());
  const std::string tab(static_cast<std::size_t>(std::max<int>(0, t.call.user.tab_setting)), ' ');
  bool wrapped_end = false;

  for (;;) {
    DrawCursor(t, buffer.empty());
    std::string input = GetInput(t);
    reply.local_key = in.last.local_key;
    if (t.Has("/S2")) input = text::RemoveChar(input, escape);
    input = ReplaceChar(input, '\t', tab);
    in.type_ahead.append(input, 0,
                         kTypeAheadLimit - std::min(in.type_ahead.size(), kTypeAheadLimit));

    if (t.call.SomebodyOnLine() && t.clock.Monotonic() > deadline) {
      RemoveInputCursor(t);
      Out(t, "");
      Out(t, "INPUT TIME LIMIT EXPIRED~n");
      core::EndRun(t.events, true, 0);
    }
    if (in.type_ahead.empty()) {
      core::WaitForInput(t.events);  // the time limit is looked at after it
      continue;
    }
    const unsigned char key = static_cast<unsigned char>(in.type_ahead[0]);
    if (t.call.SomebodyOnLine()) {
      in.type_ahead.erase(0, 1);
    } else {
      in.type_ahead.clear();
    }

    if (key == 8 || key == 127) {
      if (!buffer.empty()) {
        buffer.pop_back();
        if (last_blank > static_cast<int>(buffer.size())) last_blank = 0;
        console.MoveCursor(console.Row(), std::max(1, console.Column() - 1));
        in.cursor_drawn = false;
        if (t.call.remote) line::ComWrite(t.line, "\b");
      }
      continue;
    }
    if (key == 13) break;
    if (key == 3) {
      RemoveInputCursor(t);
      Out(t, "");
      Out(t, "**BREAK**~n");
      core::EndRun(t.events, false, 0);
    }
    if (key == 7 || key == 10 || key == 12) continue;
    if (IsAbortKey(key)) {
      reply.abort = true;
      break;
    }

    buffer += static_cast<char>(key);
    Out(t, (in.echo_mask ? std::string("*") : std::string(1, static_cast<char>(key))) + "~;");
    in.cursor_drawn = false;
    if (key == ' ') {
      last_blank = static_cast<int>(buffer.size());
      last_blank_column = console.Column();
    }
    if (static_cast<int>(buffer.size()) == max_length) {
      if (wrap) {
        wrapped_end = true;
        break;
      }
      in.ended_by_length = true;
      break;
    }
  }

  if (!wrapped_end) {
    wrap = false;
    last_blank = 0;
  }
  // The last echo may have taken the cursor's place; the line is still open
  // and must be ended.
  if (!in.cursor_drawn) {
    in.cursor_drawn = true;
    in.cursor_column = console.Column();
  }

  std::string line = buffer.substr(0, static_cast<std::size_t>(max_length));
  if (wrap && last_blank > 0) {
    // The partial word after the last blank moves to the next line.
    in.carry = line.substr(static_cast<std::size_t>(last_blank));
    line.resize(static_cast<std::size_t>(last_blank));
    const std::size_t n = in.carry.size();
    console.MoveCursor(console.Row(), last_blank_column);
    console.Write(std::string(n + 1 > 80 ? 80 : n + 1, ' '));
    console.NewLine();
    in.cursor_drawn = false;
    if (t.call.remote) {
      line::ComWrite(t.line, std::string(n, '\b') + std::string(n, ' ') + "\r");
    }
  } else {
    RemoveInputCursor(t);
  }

  reply.typed = line;
  reply.answer = text::Lower(line);
  reply.upper = text::Upper(line);
  reply.value = static_cast<std::int32_t>(text::RoundToInteger(text::ReadNumber(line)));
  if (line == " ") {
    reply.nonstop = true;
  } else if (line.empty() && !reply.abort) {
    reply.cr = true;
  }
  in.last = reply;
  open.reset();  // a hot key's action is no longer this prompt's
  RunHotKey(t, reply);
  return reply;
}

Keys PollKey(const Terminal& t, bool reset_flags) {
  Reply& last = t.input.last;
  last.cr = false;
  if (reset_flags) last.abort = last.nonstop = false;
  const std::string key = GetInput(t);
  if (key == "\r" || key == "\x11" || key == "\x13") {
    last.cr = true;
    last.nonstop = false;
  } else if (key == " ") {
    last.nonstop = true;
  } else if (key.size() == 1 && IsAbortKey(static_cast<unsigned char>(key[0]))) {
    last.abort = true;
  }
  return FlagsNow(last, key);
}

}  // namespace io
