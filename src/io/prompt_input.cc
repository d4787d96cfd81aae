#include "io/prompt_input.h"

#include "info/info_screens.h"
#include "io/dates.h"
#include "io/output.h"
#include "io/text.h"
#include "messages/messages_menu.h"
#include "modem/com_port.h"
#include "session/board.h"
#include "session/events.h"
#include "session/program_end.h"
#include "users/logon.h"

namespace io {

using session::Board;

namespace {

constexpr int kMaxLine = 78;

// One console key if one waits (LocalKeyFlag true), else everything waiting
// at the line (LocalKeyFlag false).
std::string GetInput(Board& board) {
  session::ServiceEvents(board);
  InputState& in = board.input;
  if (!in.local_keys.empty()) {
    unsigned char key = in.local_keys.front();
    in.local_keys.pop_front();
    in.local_key = true;
    return std::string(1, static_cast<char>(key));
  }
  in.local_key = false;
  return modem::ReadComInput(board);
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
  InputState& in = board.input;
  platform::Console& console = board.os.console;
  const Colours& colours = board.screen.colours;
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

bool IsAbortKey(unsigned char c) { return c == 11 || c == 24 || c == 27 || c == '~'; }

void RunHotKey(Board& board) {
  const std::string& typed = board.input.typed;
  if (!board.call.SomebodyOnLine() || board.call.last_on.empty() || typed.size() != 1) return;
  switch (typed[0]) {
    case '@':
      Out(board, "");
      Out(board, DateTimeText(board) + "~n");
      break;
    case '$':
      messages::ShowMailWaiting(board);
      break;
    case '%':
      Out(board, "");
      Out(board, NumStr(users::MinutesLeft(board)) + " minute(s) left~n");
      break;
    case '?':
      info::ShowKeysHelp(board);
      break;
    default:
      break;
  }
}

}  // namespace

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
  InputState& in = board.input;
  NormalColour(board);
  if (!in.cursor_drawn) return;
  in.cursor_drawn = false;
  board.os.console.MoveCursor(board.os.console.Row(), in.cursor_column);
  Out(board, in.ended_by_length ? "" : " ");
}

void PromptInput(Board& board, int max_length) {
  bool wrap = false;
  PromptInput(board, max_length, wrap);
}

void PromptInput(Board& board, int max_length, bool& wrap) {
  InputState& in = board.input;
  platform::Console& console = board.os.console;
  if (max_length < 1) max_length = 1;
  if (max_length > kMaxLine) max_length = kMaxLine;

  std::string buffer;
  in.typed.clear();
  in.answer.clear();
  in.answer_upper.clear();
  in.answer_value = 0;
  in.cr = in.abort = in.nonstop = false;
  in.ended_by_length = false;
  in.last_blank = 0;
  in.cursor_drawn = false;

  if (wrap && !in.carry.empty()) {
    std::string carry = in.carry;
    carry.erase(0, carry.find_first_not_of(' ') == std::string::npos ? carry.size()
                                                                     : carry.find_first_not_of(' '));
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
    if (board.Has("/S2")) input = RemoveChar(input, escape);
    input = ReplaceChar(input, '\t', tab);
    in.type_ahead += input;

    if (board.call.SomebodyOnLine() && board.os.clock.Monotonic() > deadline) {
      RemoveInputCursor(board);
      Out(board, "");
      Out(board, "INPUT TIME LIMIT EXPIRED~n");
      session::ProgramEnd(board, true, 0);
    }
    if (in.type_ahead.empty()) {
      board.os.clock.Sleep(5);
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
        if (in.last_blank > static_cast<int>(buffer.size())) in.last_blank = 0;
        console.MoveCursor(console.Row(), std::max(1, console.Column() - 1));
        in.cursor_drawn = false;
        if (board.call.remote) modem::ComWrite(board, "\b");
      }
      continue;
    }
    if (key == 13) break;
    if (key == 3) {
      RemoveInputCursor(board);
      Out(board, "");
      Out(board, "**BREAK**~n");
      session::ProgramEnd(board, false, 0);
    }
    if (key == 7 || key == 10 || key == 12) continue;
    if (IsAbortKey(key)) {
      in.abort = true;
      break;
    }

    buffer += static_cast<char>(key);
    Out(board, (in.echo_mask ? std::string("*") : std::string(1, static_cast<char>(key))) + "~;");
    in.cursor_drawn = false;
    if (key == ' ') {
      in.last_blank = static_cast<int>(buffer.size());
      in.last_blank_column = console.Column();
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
    in.last_blank = 0;
  }
  // The last echo may have taken the cursor's place; the line is still open
  // and must be ended.
  if (!in.cursor_drawn) {
    in.cursor_drawn = true;
    in.cursor_column = console.Column();
  }

  std::string line = buffer.substr(0, static_cast<std::size_t>(max_length));
  if (wrap && in.last_blank > 0) {
    // The partial word after the last blank moves to the next line.
    in.carry = line.substr(static_cast<std::size_t>(in.last_blank));
    line.resize(static_cast<std::size_t>(in.last_blank));
    const std::size_t n = in.carry.size();
    console.MoveCursor(console.Row(), in.last_blank_column);
    console.Write(std::string(n + 1 > 80 ? 80 : n + 1, ' '));
    console.NewLine();
    in.cursor_drawn = false;
    if (board.call.remote) {
      modem::ComWrite(board, std::string(n, '\b') + std::string(n, ' ') + "\r");
    }
    in.last_blank = 0;
  } else {
    RemoveInputCursor(board);
  }

  in.typed = line;
  in.answer = Lower(line);
  in.answer_upper = Upper(line);
  in.answer_value = static_cast<std::int32_t>(RoundToInteger(ReadNumber(line)));
  if (line == " ") {
    in.nonstop = true;
  } else if (line.empty() && !in.abort) {
    in.cr = true;
  }
  RunHotKey(board);
}

std::string PollKey(Board& board, bool reset_flags) {
  InputState& in = board.input;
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
