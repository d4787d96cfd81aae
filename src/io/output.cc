#include "io/output.h"

#include "io/status_line.h"
#include "line/com_port.h"

namespace io {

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

void Out(const Terminal& t, std::string_view text) {
  // Split without copies: a display writes a line at a time.
  const std::size_t tilde = text.find('~');
  const std::string_view visible = text.substr(0, tilde);
  const std::string_view code =
      tilde == std::string_view::npos ? std::string_view() : text.substr(tilde + 1);
  platform::Console& console = t.console;
  if (code == ";") {
    console.Write(visible);
    if (t.call.remote) line::ComWrite(t.line, visible);
    KeepOpenLine(t.screen.open_line, visible);
    return;
  }
  if (code != "a") {
    console.Write(visible);
    console.NewLine();
  }
  if (t.call.remote) {
    line::ComWrite(t.line, visible);
    line::ComWrite(t.line, "\r");
  }
  t.screen.open_line.clear();
  if (code == ":") {
    t.screen.menu_line.assign(visible);
  } else {
    t.screen.menu_line.clear();
  }

  if (code.empty()) return;
  if (code == ":") {
    Out(t, ": ~;");
  } else if (code == "b") {
    t.Log(visible);
    Bell(t);
  } else if (code == "n") {
    t.Log(visible);
  } else if (code == "ndc" || code == "ndd") {
    t.Log(std::string(visible) + "~" + std::string(code));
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

void Bell(const Terminal& t) {
  if (t.screen.speaker_on) {
    Out(t, "\a~;");
  } else if (t.call.remote) {
    line::ComWrite(t.line, "\a");
  }
}

void NormalColour(const Terminal& t) {
  t.console.SetColour(t.screen.colours.normal, t.screen.colours.background);
}

void LocalBright(const Terminal& t, std::string_view text) {
  t.console.SetColour(t.screen.colours.bright, t.screen.colours.background);
  t.console.Write(text);
  NormalColour(t);
}

void LocalNotice(const Terminal& t, std::string_view text, bool blank_first) {
  if (blank_first) t.console.NewLine();
  LocalBright(t, text);
  t.console.NewLine();
}

void LocalReverse(const Terminal& t, std::string_view text) {
  t.console.SetColour(t.screen.colours.background, t.screen.colours.normal);
  t.console.Write(text);
  NormalColour(t);
}

void ClearScreen(const Terminal& t) {
  t.console.Clear();
  io::RedrawStatus(t);
  t.console.MoveCursor(24, 1);
}

void SaveCursor(const Terminal& t, int row, int column) {
  platform::Console& console = t.console;
  if (row > 0) {
    t.screen.saved_row = console.Row();
    t.screen.saved_column = console.Column();
    console.MoveCursor(row, column);
  } else {
    console.MoveCursor(t.screen.saved_row, t.screen.saved_column);
  }
}

}  // namespace io
