#include "io/output.h"

#include "core/board.h"
#include "io/status_line.h"
#include "line/com_port.h"
#include "logs/node_log.h"

namespace io {

using core::Board;

std::pair<std::string, std::string> SplitCode(std::string_view text) {
  std::size_t tilde = text.find('~');
  if (tilde == std::string_view::npos) return {std::string(text), std::string()};
  return {std::string(text.substr(0, tilde)), std::string(text.substr(tilde + 1))};
}

namespace {

// The open line as a screen shows it: a CR or LF starts it again, a
// backspace takes a character back, other control codes leave nothing.
void KeepOpenLine(std::string& line, std::string_view text) {
  constexpr std::size_t kWidth = platform::kScreenColumns;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\r' || c == '\n') {
      line.clear();
    } else if (c == '\b') {
      if (!line.empty()) line.pop_back();
    } else if (c >= 32) {
      line += ch;
      if (line.size() > 2 * kWidth) line.erase(0, line.size() - kWidth);
    }
  }
  if (line.size() > kWidth) line.erase(0, line.size() - kWidth);
}

}  // namespace

void Out(Board& board, std::string_view text) {
  // Split without copies: a display writes a line at a time.
  const std::size_t tilde = text.find('~');
  const std::string_view visible = text.substr(0, tilde);
  const std::string_view code = tilde == std::string_view::npos ? std::string_view() : text.substr(tilde + 1);
  platform::Console& console = board.os.console;
  if (code == ";") {
    console.Write(visible);
    if (board.call.remote) line::ComWrite(board, visible);
    KeepOpenLine(board.screen.open_line, visible);
    return;
  }
  if (code != "a") {
    console.Write(visible);
    console.NewLine();
  }
  if (board.call.remote) {
    line::ComWrite(board, visible);
    line::ComWrite(board, "\r");
  }
  board.screen.open_line.clear();
  if (code == ":") {
    board.screen.menu_line.assign(visible);
  } else {
    board.screen.menu_line.clear();
  }

  if (code.empty()) return;
  if (code == ":") {
    Out(board, ": ~;");
  } else if (code == "b") {
    logs::WriteNodeLog(board, visible);
    Bell(board);
  } else if (code == "n") {
    logs::WriteNodeLog(board, visible);
  } else if (code == "ndc" || code == "ndd") {
    logs::WriteNodeLog(board, std::string(visible) + "~" + std::string(code));
  }
}

std::string ControlsMadeVisible(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80 && c < 0xa0) {
      shown += "M-";
      c = static_cast<unsigned char>(c - 0x80);
    }
    if (c < 0x20 || c == 0x7f) {
      shown += '^';
      shown += static_cast<char>(c ^ 0x40);
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

void Bell(Board& board) {
  if (board.screen.speaker_on) {
    Out(board, "\a~;");
  } else if (board.call.remote) {
    line::ComWrite(board, "\a");
  }
}

void NormalColour(Board& board) {
  board.os.console.SetColour(board.screen.colours.normal, board.screen.colours.background);
}

void LocalBright(Board& board, std::string_view text) {
  board.os.console.SetColour(board.screen.colours.bright, board.screen.colours.background);
  board.os.console.Write(text);
  NormalColour(board);
}

void LocalNotice(Board& board, std::string_view text, bool blank_first) {
  if (blank_first) board.os.console.NewLine();
  LocalBright(board, text);
  board.os.console.NewLine();
}

void LocalReverse(Board& board, std::string_view text) {
  board.os.console.SetColour(board.screen.colours.background, board.screen.colours.normal);
  board.os.console.Write(text);
  NormalColour(board);
}

void ClearScreen(Board& board) {
  board.os.console.Clear();
  io::RedrawStatus(board);
  board.os.console.MoveCursor(24, 1);
}

void SaveCursor(Board& board, int row, int column) {
  platform::Console& console = board.os.console;
  if (row > 0) {
    board.screen.saved_row = console.Row();
    board.screen.saved_column = console.Column();
    console.MoveCursor(row, column);
  } else {
    console.MoveCursor(board.screen.saved_row, board.screen.saved_column);
  }
}

}  // namespace io
