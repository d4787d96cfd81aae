#include "testing/screen_model.h"

#include <algorithm>
#include <string>

#include "platform/cp437.h"

namespace testing_support {

ScreenModel::ScreenModel(int rows, int columns, bool cp437)
    : rows_(rows),
      columns_(columns),
      cp437_(cp437),
      cells_(rows, std::vector<Cell>(columns)),
      bottom_(rows - 1) {}

std::string ScreenModel::Row(int row) const {
  if (row < 1 || row > rows_) return "";
  std::string text;
  for (const Cell& cell : cells_[row - 1]) text += cell.glyph;
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ScreenModel::Text() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += Row(row) + "\n";
  return text;
}

bool ScreenModel::Shows(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

const CellAttributes& ScreenModel::AttributesAt(int row, int column) const {
  return cells_.at(row - 1).at(column - 1).attributes;
}

void ScreenModel::ScrollUp(int top, int bottom) {
  cells_.erase(cells_.begin() + top);
  cells_.insert(cells_.begin() + bottom, std::vector<Cell>(columns_));
}

void ScreenModel::LineFeed() {
  wrap_pending_ = false;
  if (row_ == bottom_)
    ScrollUp(top_, bottom_);
  else if (row_ < rows_ - 1)
    ++row_;
}

void ScreenModel::ReverseLineFeed() {
  wrap_pending_ = false;
  if (row_ == top_) {
    cells_.erase(cells_.begin() + bottom_);
    cells_.insert(cells_.begin() + top_, std::vector<Cell>(columns_));
  } else if (row_ > 0) {
    --row_;
  }
}

void ScreenModel::Print(std::string glyph) {
  if (wrap_pending_) {
    column_ = 0;
    LineFeed();
  }
  cells_[row_][column_] = Cell{std::move(glyph), attributes_};
  if (column_ == columns_ - 1)
    wrap_pending_ = true;
  else
    ++column_;
}

void ScreenModel::EraseCells(int row, int from, int to) {
  for (int c = std::max(from, 0); c < std::min(to, columns_); ++c) {
    CellAttributes blank;
    blank.background = attributes_.background;  // erasing fills with the background, as xterm does
    cells_[row][c] = Cell{" ", blank};
  }
}

void ScreenModel::Sgr(const std::vector<int>& params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    if (p == 0)
      attributes_ = CellAttributes{};
    else if (p == 1)
      attributes_.bold = true;
    else if (p == 5)
      attributes_.blink = true;
    else if (p == 7)
      attributes_.reverse = true;
    else if (p == 8)
      attributes_.concealed = true;
    else if (p == 22)
      attributes_.bold = false;
    else if (p == 25)
      attributes_.blink = false;
    else if (p == 27)
      attributes_.reverse = false;
    else if (p >= 30 && p <= 37)
      attributes_.foreground = p - 30;
    else if (p == 39)
      attributes_.foreground = 9;
    else if (p >= 40 && p <= 47)
      attributes_.background = p - 40;
    else if (p == 49)
      attributes_.background = 9;
    else if (p == 38 || p == 48)
      i = params.size();  // 256/true colour: not modelled
  }
}

void ScreenModel::Csi(char private_marker, const std::vector<int>& params, char final_byte) {
  auto param = [&](std::size_t i, int fallback) {
    return i < params.size() && params[i] > 0 ? params[i] : fallback;
  };
  if (private_marker == '?') {
    for (int p : params) {
      if (p == 25) cursor_visible_ = final_byte == 'h';
    }
    return;
  }
  if (private_marker != 0) return;
  const int n = param(0, 1);
  switch (final_byte) {
    case 'n':
      if (param(0, 0) == 6)
        answers_ += "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(column_ + 1) + "R";
      break;
    case 'H':
    case 'f':
      row_ = std::clamp(param(0, 1) - 1, 0, rows_ - 1);
      column_ = std::clamp(param(1, 1) - 1, 0, columns_ - 1);
      break;
    case 'A':
      row_ = std::max(row_ - n, row_ >= top_ ? top_ : 0);
      break;
    case 'B':
      row_ = std::min(row_ + n, row_ <= bottom_ ? bottom_ : rows_ - 1);
      break;
    case 'C':
      column_ = std::min(column_ + n, columns_ - 1);
      break;
    case 'D':
      column_ = std::max(column_ - n, 0);
      break;
    case 'G':
      column_ = std::clamp(n - 1, 0, columns_ - 1);
      break;
    case 'd':
      row_ = std::clamp(n - 1, 0, rows_ - 1);
      break;
    case 'J': {
      const int mode = params.empty() ? 0 : params[0];
      if (mode == 0) {
        EraseCells(row_, column_, columns_);
        for (int r = row_ + 1; r < rows_; ++r) EraseCells(r, 0, columns_);
      } else if (mode == 1) {
        for (int r = 0; r < row_; ++r) EraseCells(r, 0, columns_);
        EraseCells(row_, 0, column_ + 1);
      } else {
        for (int r = 0; r < rows_; ++r) EraseCells(r, 0, columns_);
      }
      break;
    }
    case 'K': {
      const int mode = params.empty() ? 0 : params[0];
      if (mode == 0)
        EraseCells(row_, column_, columns_);
      else if (mode == 1)
        EraseCells(row_, 0, column_ + 1);
      else
        EraseCells(row_, 0, columns_);
      break;
    }
    case 'm':
      Sgr(params.empty() ? std::vector<int>{0} : params);
      break;
    case 'r': {
      const int top = param(0, 1) - 1, bottom = param(1, rows_) - 1;
      if (top < bottom && bottom < rows_) {
        top_ = top;
        bottom_ = bottom;
        row_ = column_ = 0;  // DECSTBM homes the cursor
      }
      break;
    }
    case 's':
      saved_row_ = row_;
      saved_column_ = column_;
      break;
    case 'u':
      row_ = saved_row_;
      column_ = saved_column_;
      break;
    default:
      break;
  }
  wrap_pending_ = false;
}

void ScreenModel::Escape(unsigned char c) {
  state_ = State::kGround;
  switch (c) {
    case '[':
      state_ = State::kCsi;
      sequence_.clear();
      return;
    case ']':
      state_ = State::kOsc;
      return;
    case '(':
    case ')':
      state_ = State::kCharset;
      return;
    case '7':
      saved_row_ = row_;
      saved_column_ = column_;
      saved_attributes_ = attributes_;
      return;
    case '8':
      row_ = saved_row_;
      column_ = saved_column_;
      attributes_ = saved_attributes_;
      wrap_pending_ = false;
      return;
    case 'D':
      LineFeed();
      return;
    case 'E':
      column_ = 0;
      LineFeed();
      return;
    case 'M':
      ReverseLineFeed();
      return;
    case 'c':
      *this = ScreenModel(rows_, columns_);
      return;
    default:
      return;
  }
}

void ScreenModel::Feed(std::string_view bytes) {
  for (unsigned char c : bytes) {
    switch (state_) {
      case State::kEscape:
        Escape(c);
        continue;
      case State::kCharset:
        state_ = State::kGround;
        continue;
      case State::kOsc:
        if (c == 7 || c == 0x9C)
          state_ = State::kGround;
        else if (c == 27)
          state_ = State::kEscape;  // ESC \ ends it
        continue;
      case State::kCsi:
        if (c >= 0x20 && c <= 0x3F) {
          sequence_ += static_cast<char>(c);
        } else {
          state_ = State::kGround;
          if (c < 0x40 || c > 0x7E) continue;
          char marker = 0;
          std::string_view body = sequence_;
          if (!body.empty() && body[0] >= '<' && body[0] <= '?') {
            marker = body[0];
            body.remove_prefix(1);
          }
          std::vector<int> params;
          if (!body.empty()) {
            params.push_back(0);
            for (char p : body) {
              if (p == ';')
                params.push_back(0);
              else if (p >= '0' && p <= '9')
                params.back() = std::min(params.back() * 10 + (p - '0'), 9999);
            }
          }
          Csi(marker, params, static_cast<char>(c));
        }
        continue;
      case State::kUtf8:
        if ((c & 0xC0) == 0x80) {
          utf8_ += static_cast<char>(c);
          if (--utf8_left_ == 0) {
            state_ = State::kGround;
            Print(utf8_);
          }
          continue;
        }
        state_ = State::kGround;
        Print("\xef\xbf\xbd");  // U+FFFD for the cut-off character
        break;                  // and this byte is read anew
      case State::kGround:
        break;
    }
    if (c >= 0x80 && cp437_) {
      Print(std::string(platform::Cp437Glyph(c)));
      continue;
    }
    if (c >= 0x80) {
      utf8_ = std::string(1, static_cast<char>(c));
      utf8_left_ = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      if (utf8_left_ == 0)
        Print("\xef\xbf\xbd");
      else
        state_ = State::kUtf8;
      continue;
    }
    switch (c) {
      case 7:
        ++bells_;
        break;
      case 8:
        if (column_ > 0) --column_;
        wrap_pending_ = false;
        break;
      case 9:
        column_ = std::min((column_ / 8 + 1) * 8, columns_ - 1);
        break;
      case 10:
      case 11:
      case 12:
        LineFeed();
        break;
      case 13:
        column_ = 0;
        wrap_pending_ = false;
        break;
      case 27:
        state_ = State::kEscape;
        break;
      default:
        if (c >= 32 && c != 127) Print(std::string(1, static_cast<char>(c)));
        break;
    }
  }
}

std::string ScreenModel::TakeAnswers() {
  std::string answers;
  answers.swap(answers_);
  return answers;
}

}  // namespace testing_support
