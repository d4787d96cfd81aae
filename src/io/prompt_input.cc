#include "io/prompt_input.h"

#include <algorithm>
#include <optional>

#include "core/board.h"
#include "core/events.h"
#include "core/session_hooks.h"
#include "io/open_prompt.h"
#include "io/output.h"
#include "line/com_port.h"
#include "text/text.h"

namespace io {

using core::Board;

namespace {

constexpr int kMaxLine = 78;
constexpr std::string_view kHotKeys = "@$%?";

bool IsAbortKey(unsigned char c) { return c == 11 || c == 24 || c == 27 || c == '~'; }

// One console key if one waits (LocalKeyFlag true), else everything waiting
// at the line (LocalKeyFlag false).
std::string GetInput(Board& board) {
  core::ServiceEvents(board);
  core::InputState& in = board.input;
  while (!in.local_keys.empty()) {
    unsigned char key = in.local_keys.front();
    in.local_keys.pop_front();
    if (IsAbortKey(key) && board.os.clock.Monotonic() < in.page_escapes_until) continue;
    in.local_key = true;
    return std::string(1, static_cast<char>(key));
  }
  in.local_key = false;
  return line::ReadComInput(board);
}

char CursorCharacter(Board& board) {
  if (board.Has("/HA")) return static_cast<char>(254);
  if (board.Has("/BL")) return static_cast<char>(219);
  if (board.Has("/TH")) return '_';
  if (board.Has("/DA")) return '-';
  return static_cast<char>(22);
}

// The input routine draws its own cursor on the console: the cursor
// character and a blank, the console cursor left on the cursor character so
// that the next echo overwrites it. Drawn again only when something moved it.
void DrawCursor(Board& board, bool buffer_empty) {
  core::InputState& in = board.input;
  platform::Console& console = board.os.console;
  const core::Colours& colours = board.screen.colours;
  int colour = (buffer_empty || board.Has("/FL")) ? colours.cursor : colours.normal;
  if (board.Has("/SO")) colour = colours.normal;
  if (in.cursor_drawn && console.Column() == in.cursor_column) return;
  int column = console.Column();
  console.SetColour(colour, colours.background);
  std::string cursor(1, CursorCharacter(board));
  if (column < platform::kScreenColumns) cursor += ' ';
  console.Write(cursor);
  NormalColour(board);
  console.MoveCursor(console.Row(), column);
  in.cursor_drawn = true;
  in.cursor_column = column;
}

// A hot key typed alone, once the caller has logged on, runs its action; the
// menu then gets the key itself as its answer, whatever the action read.
void RunHotKey(Board& board, const Reply& reply) {
  if (!board.call.SomebodyOnLine() || board.call.last_on.empty() || reply.typed.size() != 1) return;
  if (kHotKeys.find(reply.typed[0]) == std::string_view::npos || board.hooks == nullptr) return;
  ResultsKept kept(board);
  board.hooks->HotKey(reply.typed[0]);
}

void Publish(core::InputState& in, const Reply& reply) {
  in.answer = reply.answer;
  in.answer_upper = reply.upper;
  in.answer_value = reply.value;
  in.typed = reply.typed;
  in.cr = reply.cr;
  in.abort = reply.abort;
  in.nonstop = reply.nonstop;
  in.local_key = reply.local_key;
}

// What Publish left in the input results, as a reply again.
Reply Published(const core::InputState& in) {
  Reply reply;
  reply.answer = in.answer;
  reply.upper = in.answer_upper;
  reply.value = in.answer_value;
  reply.typed = in.typed;
  reply.cr = in.cr;
  reply.abort = in.abort;
  reply.nonstop = in.nonstop;
  reply.local_key = in.local_key;
  return reply;
}

}  // namespace

ResultsKept::ResultsKept(Board& board)
    : input_(board.input), saved_(Published(board.input)), carry_(board.input.carry) {}

ResultsKept::~ResultsKept() {
  Publish(input_, saved_);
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

void RemoveInputCursor(Board& board) {
  core::InputState& in = board.input;
  NormalColour(board);
  if (!in.cursor_drawn) return;
  in.cursor_drawn = false;
  board.os.console.MoveCursor(board.os.console.Row(), in.cursor_column);
  Out(board, in.ended_by_length ? "" : " ");
}

Reply PromptInput(Board& board, int max_length) {
  bool wrap = false;
  return PromptInput(board, max_length, wrap);
}

Reply PromptInput(Board& board, int max_length, bool& wrap) {
  core::InputState& in = board.input;
  platform::Console& console = board.os.console;
  if (max_length < 1) max_length = 1;
  if (max_length > kMaxLine) max_length = kMaxLine;

  // The line being typed belongs to this prompt alone: a dialogue that
  // interrupts it (a forced chat) has lines of its own, and shows this
  // prompt again when it ends.
  std::string buffer;
  std::optional<PromptOpen> open(std::in_place, board, buffer);
  int last_blank = 0;         // position in the buffer of the last blank typed
  int last_blank_column = 0;  // the console column after it
  Reply reply;
  Publish(in, reply);
  in.ended_by_length = false;
  in.cursor_drawn = false;

  if (wrap && !in.carry.empty()) {
    std::string carry = in.carry;
    const std::size_t text = carry.find_first_not_of(' ');
    carry.erase(0, text == std::string::npos ? carry.size() : text);
    Out(board, carry + "~;");
    buffer = carry.substr(0, static_cast<std::size_t>(max_length));
  }
  in.carry.clear();

  const double deadline = board.os.clock.Monotonic() + kInputSeconds;
  const char escape = static_cast<char>(board.switches.EscapeCharacter());
  const std::string tab(static_cast<std::size_t>(std::max<int>(0, board.call.user.tab_setting)), ' ');
  bool wrapped_end = false;

  for (;;) {
    DrawCursor(board, buffer.empty());
    std::string input = GetInput(board);
    reply.local_key = in.local_key;
    if (board.Has("/S2")) input = text::RemoveChar(input, escape);
    input = ReplaceChar(input, '\t', tab);
    in.type_ahead.append(input, 0, kTypeAheadLimit - std::min(in.type_ahead.size(), kTypeAheadLimit));

    if (board.call.SomebodyOnLine() && board.os.clock.Monotonic() > deadline) {
      RemoveInputCursor(board);
      Out(board, "");
      Out(board, "INPUT TIME LIMIT EXPIRED~n");
      core::EndRun(board, true, 0);
    }
    if (in.type_ahead.empty()) {
      core::WaitForInput(board);  // the time limit is looked at after it
      continue;
    }
    const unsigned char key = static_cast<unsigned char>(in.type_ahead[0]);
    if (board.call.SomebodyOnLine()) {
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
        if (board.call.remote) line::ComWrite(board, "\b");
      }
      continue;
    }
    if (key == 13) break;
    if (key == 3) {
      RemoveInputCursor(board);
      Out(board, "");
      Out(board, "**BREAK**~n");
      core::EndRun(board, false, 0);
    }
    if (key == 7 || key == 10 || key == 12) continue;
    if (IsAbortKey(key)) {
      reply.abort = true;
      break;
    }

    buffer += static_cast<char>(key);
    Out(board, (in.echo_mask ? std::string("*") : std::string(1, static_cast<char>(key))) + "~;");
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
    if (board.call.remote) {
      line::ComWrite(board, std::string(n, '\b') + std::string(n, ' ') + "\r");
    }
  } else {
    RemoveInputCursor(board);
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
  Publish(in, reply);
  open.reset();  // a hot key's action is no longer this prompt's
  RunHotKey(board, reply);
  return reply;
}

std::string PollKey(Board& board, bool reset_flags) {
  core::InputState& in = board.input;
  in.cr = false;
  if (reset_flags) in.abort = in.nonstop = false;
  std::string key = GetInput(board);
  if (key == "\r" || key == "\x11" || key == "\x13") {
    in.cr = true;
    in.nonstop = false;
  } else if (key == " ") {
    in.nonstop = true;
  } else if (key.size() == 1 && IsAbortKey(static_cast<unsigned char>(key[0]))) {
    in.abort = true;
  }
  return key;
}

}  // namespace io
