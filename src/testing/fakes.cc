#include "testing/fakes.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace testing_support {

namespace {

// Days since 1 March of year 0 and back (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe);
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400) + (m <= 2);
}

}  // namespace

// ---- FakeClock ------------------------------------------------------------

FakeClock::FakeClock() { Set("12-23-2026", "10:00:00"); }

void FakeClock::Set(const std::string& date, const std::string& time) {
  int month = 1, day = 1, year = 2000, hour = 0, minute = 0, second = 0;
  std::sscanf(date.c_str(), "%d-%d-%d", &month, &day, &year);
  std::sscanf(time.c_str(), "%d:%d:%d", &hour, &minute, &second);
  day_number_ = DaysFromCivil(year, month, day);
  seconds_ = hour * 3600.0 + minute * 60.0 + second;
}

void FakeClock::Advance(double seconds) {
  monotonic_ += seconds;
  seconds_ += seconds;
  while (seconds_ >= 86400.0) {
    seconds_ -= 86400.0;
    ++day_number_;
  }
}

platform::ClockReading FakeClock::Now() {
  int y, m, d;
  CivilFromDays(day_number_, y, m, d);
  int whole = static_cast<int>(seconds_);
  return {platform::FormatDate(y, m, d),
          platform::FormatTime(whole / 3600, whole / 60 % 60, whole % 60), seconds_};
}

void FakeClock::Sleep(int milliseconds) {
  Advance(milliseconds / 1000.0);
  if (on_idle) on_idle();
}

// ---- FakeConsole ----------------------------------------------------------

FakeConsole::FakeConsole()
    : screen_(platform::kScreenRows, std::string(platform::kScreenColumns, ' ')) {}

void FakeConsole::LineFeed() {
  if (row_ == 24) {
    screen_.erase(screen_.begin());
    screen_.insert(screen_.begin() + 23, std::string(platform::kScreenColumns, ' '));
  } else if (row_ < platform::kScreenRows) {
    ++row_;
  }
}

void FakeConsole::Put(unsigned char c) {
  switch (c) {
    case 7:
      ++bells;
      return;
    case 8:
      if (column_ > 1) --column_;
      transcript_ += '\b';
      return;
    case 10:
      LineFeed();
      transcript_ += '\n';
      return;
    case 13:
      column_ = 1;
      transcript_ += '\r';
      return;
    default:
      break;
  }
  if (column_ > platform::kScreenColumns) {
    column_ = 1;
    LineFeed();
  }
  screen_[row_ - 1][column_ - 1] = static_cast<char>(c);
  ++column_;
  transcript_ += static_cast<char>(c);
}

void FakeConsole::Write(std::string_view text) {
  for (unsigned char c : text) Put(c);
  last_write_ = text.find_first_of("\r\n\b") == std::string_view::npos ? text.size() : 0;
}

void FakeConsole::NewLine() {
  last_write_ = 0;
  column_ = 1;
  LineFeed();
  transcript_ += '\n';
}

void FakeConsole::WriteAnsi(std::string_view text) {
  ansi_lines.emplace_back(text);
  transcript_ += text;
}

void FakeConsole::SetColour(int fg, int bg) {
  foreground = fg;
  background = bg;
}

void FakeConsole::Clear() {
  for (auto& row : screen_) row.assign(platform::kScreenColumns, ' ');
  row_ = column_ = 1;
}

void FakeConsole::MoveCursor(int row, int column) {
  const std::size_t back =
      row == row_ && column < column_ ? static_cast<std::size_t>(column_ - column) : 0;
  if (back > 0 && back == last_write_ && back <= 2 && transcript_.size() >= back) {
    transcript_.resize(transcript_.size() - back);
  }
  last_write_ = 0;
  if (row >= 1 && row <= platform::kScreenRows) row_ = row;
  if (column >= 1 && column <= platform::kScreenColumns) column_ = column;
}

std::optional<platform::Key> FakeConsole::ReadKey() {
  if (keys_.empty()) return std::nullopt;
  platform::Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void FakeConsole::Type(std::string_view keys) {
  for (unsigned char c : keys) keys_.push_back(platform::Key::Char(c));
}

void FakeConsole::PressFunctionKey(int n) { keys_.push_back(platform::Key::Function(n)); }

std::string FakeConsole::ScreenRow(int row) const {
  std::string text = screen_.at(row - 1);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// ---- ScriptedPort ---------------------------------------------------------

bool ScriptedPort::Open(const platform::LineSettings& line_settings) {
  if (fail_open) {
    errno = ENODEV;
    return false;
  }
  settings = line_settings;
  open = true;
  ++opens;
  return true;
}

bool ScriptedPort::Write(std::string_view bytes) {
  if (fail_writes) return false;
  sent_ += bytes;
  for (char c : bytes) {
    if (c == '\r') {
      if (modem) incoming_ += modem(command_);
      command_.clear();
    } else if (c != '\n') {
      command_ += c;
    }
  }
  return true;
}

bool ScriptedPort::WriteEscape(std::string_view sequence) {
  if (fail_writes) return false;
  ++escapes;
  sent_ += sequence;
  if (modem) incoming_ += modem(std::string(sequence));
  return true;
}

std::string ScriptedPort::ReadAvailable() {
  std::string bytes;
  bytes.swap(incoming_);
  return bytes;
}

}  // namespace testing_support
