#include "platform/terminal_output.h"

#include <algorithm>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"

namespace platform {

namespace {

constexpr int kScrollBottom = kStatusRow - 1;  // rows 1-24 scroll

// The PC's colour numbers are blue-green-red; ANSI's are red-green-blue.
constexpr int kAnsiFromPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::vector<int> Numbers(std::string_view params) {
  std::vector<int> numbers{0};
  for (char c : params) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 9999);
    }
  }
  return numbers;
}

}  // namespace

std::string TerminalOutput::Take() {
  std::string out;
  out.swap(out_);
  return out;
}

std::string TerminalOutput::Resync() const {
  return colour_sgr_ + "\x1b[" + std::to_string(row_) + ";" +
         std::to_string(std::min(column_, kScreenColumns)) + "H";
}

void TerminalOutput::StartUp() {
  out_ += "\x1b[0m\x1b[1;24r";
  Clear();
}

void TerminalOutput::Cup() {
  out_ += "\x1b[" + std::to_string(row_) + ";" + std::to_string(std::min(column_, kScreenColumns)) +
          "H";
}

void TerminalOutput::LineFeed() {
  // LF on row 24 scrolls the region; on row 25 it does nothing at all, so the
  // status line never scrolls (and a taller terminal is not walked into).
  if (row_ == kStatusRow) return;
  if (row_ < kScrollBottom) ++row_;
  out_ += '\n';
}

void TerminalOutput::Put(unsigned char c) {
  switch (c) {
    case 7:
      out_ += '\a';
      return;
    case 8:
      if (column_ > 1) {
        // From the pending-wrap column terminals disagree about BS; say where.
        if (column_ > kScreenColumns) {
          column_ = kScreenColumns;
          Cup();
        } else {
          --column_;
          out_ += '\b';
        }
      }
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      column_ = 1;
      out_ += '\r';
      return;
    default:
      break;
  }
  if (column_ > kScreenColumns) {
    // Wrap ourselves instead of trusting the terminal's autowrap: a terminal
    // wider than 80 columns would not wrap here at all.
    column_ = 1;
    out_ += '\r';
    LineFeed();
  }
  if (utf8_) {
    out_ += Cp437Glyph(c);
  } else {
    // An 8-bit terminal gets the code itself, except control codes, which
    // would act instead of showing.
    out_ += (c < 32 || c == 127) ? ' ' : static_cast<char>(c);
  }
  ++column_;
}

void TerminalOutput::Write(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Printable ASCII is the same byte in CP437, UTF-8 and on an 8-bit
    // terminal: a run of it goes straight in, as far as the line has room.
    const std::size_t room =
        column_ <= kScreenColumns ? static_cast<std::size_t>(kScreenColumns - column_ + 1) : 0;
    std::size_t run = 0;
    while (run < room && at + run < text.size()) {
      const unsigned char c = static_cast<unsigned char>(text[at + run]);
      if (c < 0x20 || c >= 0x7f) break;
      ++run;
    }
    if (run > 0) {
      out_.append(text, at, run);
      column_ += static_cast<int>(run);
      at += run;
    } else {
      Put(static_cast<unsigned char>(text[at++]));
    }
  }
}

void TerminalOutput::NewLine() {
  column_ = 1;
  out_ += '\r';
  LineFeed();
}

void TerminalOutput::SetColour(int foreground, int background) {
  const bool blink = (foreground & 16) != 0;
  const bool bright = (foreground & 8) != 0;
  const int fg = foreground & 7;
  const int bg = background & 7;
  std::string sgr = "\x1b[0";
  if (colour_) {
    // Colour 0 on 0 stays black on black: invisible, as the screen switch wants.
    sgr += ";3" + std::to_string(kAnsiFromPc[fg]) + ";4" + std::to_string(kAnsiFromPc[bg]);
    if (bright) sgr += ";1";
  } else {
    // A monochrome screen knows normal, bright, reverse (dark on light) and
    // invisible (dark on dark).
    if (fg == 0 && bg == 0 && !bright)
      sgr += ";8";
    else if (fg == 0 && bg != 0)
      sgr += ";7";
    if (bright) sgr += ";1";
  }
  if (blink) sgr += ";5";
  colour_sgr_ = sgr + "m";
  out_ += colour_sgr_;
}

void TerminalOutput::Clear() {
  out_ += "\x1b[H\x1b[2J";
  row_ = column_ = 1;
}

void TerminalOutput::MoveCursor(int row, int column) {
  if (row >= 1 && row <= kScreenRows) row_ = row;
  if (column >= 1 && column <= kScreenColumns) column_ = column;
  Cup();
}

void TerminalOutput::ShowCursor(bool visible) { out_ += visible ? "\x1b[?25h" : "\x1b[?25l"; }

void TerminalOutput::Csi(std::string_view params, char final_byte) {
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) {
    return;  // private modes (ESC[?...h) belong to the console, not to a display file
  }
  const std::vector<int> n = Numbers(params);
  const int count = std::max(n[0], 1);
  const int column = std::min(column_, kScreenColumns);
  switch (final_byte) {
    case 'H':
    case 'f':
      row_ = std::clamp(n[0], 1, kScreenRows);
      column_ = std::clamp(n.size() > 1 ? n[1] : 1, 1, kScreenColumns);
      Cup();
      return;
    case 'A':
      row_ = std::max(row_ - count, 1);
      column_ = column;
      Cup();
      return;
    case 'B':
      // Down stops at the bottom of the scrolling region, as it does on the terminal.
      if (row_ <= kScrollBottom) row_ = std::min(row_ + count, kScrollBottom);
      column_ = column;
      Cup();
      return;
    case 'C':
      column_ = std::min(column + count, kScreenColumns);
      Cup();
      return;
    case 'D':
      column_ = std::max(column - count, 1);
      Cup();
      return;
    case 'G':
      column_ = std::clamp(n[0], 1, kScreenColumns);
      Cup();
      return;
    case 'd':
      row_ = std::clamp(n[0], 1, kScreenRows);
      column_ = column;
      Cup();
      return;
    case 's':
      saved_row_ = row_;
      saved_column_ = column;
      return;
    case 'u':
      row_ = saved_row_;
      column_ = saved_column_;
      Cup();
      return;
    case 'J':
      out_ += "\x1b[" + std::string(params) + "J";
      if (n[0] == 2) {
        row_ = column_ = 1;
        Cup();
      }
      return;
    case 'r':
      return;  // the scrolling region keeps the status line in place: never changed
    case 'n':
    case 'c':
    case 'h':
    case 'l':
      // Reports (the terminal would answer on the keyboard, where an answer
      // could read as a function key) and mode changes are dropped.
      return;
    default:
      // Colours (m), erasing (K), inserting and deleting: no cursor movement.
      out_ += "\x1b[" + std::string(params) + final_byte;
      return;
  }
}

void TerminalOutput::WriteAnsi(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\x1b' || i + 1 >= text.size() || text[i + 1] != '[') {
      Put(static_cast<unsigned char>(text[i++]));  // a lone ESC shows as its glyph
      continue;
    }
    std::size_t j = i + 2;
    while (j < text.size() && static_cast<unsigned char>(text[j]) >= 0x20 &&
           static_cast<unsigned char>(text[j]) <= 0x3F) {
      ++j;
    }
    if (j >= text.size()) return;  // cut off at the end of the line: dropped
    const unsigned char final_byte = static_cast<unsigned char>(text[j]);
    if (final_byte >= 0x40 && final_byte <= 0x7E) {
      Csi(text.substr(i + 2, j - i - 2), static_cast<char>(final_byte));
      i = j + 1;
    } else {
      i = j;  // a broken sequence is dropped; the byte after it is text again
    }
  }
}

}  // namespace platform
