#include "text/dates.h"

#include <array>
#include <tuple>

#include "text/text.h"

namespace text {

namespace {

// The fields of MM-DD-YYYY (or of a time HH:MM:SS), read as numbers: a
// field written with a leading zero reads without it, a missing one as 0.
struct Fields {
  int first = 0, second = 0, third = 0;
  int third_digits = 0;  // how many digits the last field had
};

Fields ReadFields(std::string_view text, char separator) {
  Fields fields;
  int* slots[3] = {&fields.first, &fields.second, &fields.third};
  int index = 0;
  for (char c : text) {
    if (c == separator) {
      if (++index > 2) break;
    } else if (c >= '0' && c <= '9') {
      int& slot = *slots[index];
      if (slot < 100000) slot = slot * 10 + (c - '0');
      if (index == 2) ++fields.third_digits;
    }
  }
  return fields;
}

constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

}  // namespace

int Weekday(std::string_view date) {
  const Fields f = ReadFields(date, '-');
  int m = f.first, d = f.second, y = f.third;
  if (m == 1 || m == 2) {
    m += 12;
    y -= 1;
  }
  // Every term is non-negative for the years the board sees; the floor
  // divisions of the formula are then plain integer divisions.
  int w = ((6 * m + 6) / 10 - y / 100 + y / 4 + y / 400 + d + 2 * m + y + 2) % 7;
  if (w < 0) w += 7;
  return w == 0 ? 7 : w;
}

std::string WeekdayName(std::string_view date) {
  return std::string(kWeekdays[static_cast<std::size_t>(Weekday(date) - 1)]);
}

std::string MonthName(int month) {
  if (month < 1 || month > 12) return {};
  return std::string(kMonths[static_cast<std::size_t>(month - 1)]);
}

std::string LongDate(std::string_view date) {
  const Fields f = ReadFields(date, '-');
  return MonthName(f.first) + " " + NumStr(f.second) + ", " + NumStr(f.third);
}

std::string ShortTime(std::string_view time) {
  const Fields f = ReadFields(time, ':');
  const int hour = f.first;
  int shown = hour % 12;
  if (shown == 0) shown = 12;
  const int minute = f.second % 100;
  std::string minutes = (minute < 10 ? "0" : "") + NumStr(minute);
  return NumStr(shown) + ":" + minutes + (hour < 12 ? " a.m." : " p.m.");
}

std::string DateTimeText(const platform::ClockReading& now) {
  return WeekdayName(now.date) + " - " + LongDate(now.date) + " - " + ShortTime(now.time);
}

bool DateOnOrAfter(std::string_view a, std::string_view b) {
  // The board once compared only the last two digits of the year, so a date
  // of 2000 counted as older than one of 1999 and "new since" searches over
  // the turn of the century went wrong. Dates are now compared with their
  // century: a four-digit year as it stands, a two-digit one read with the
  // window 80-99 = 1980-1999 and 00-79 = 2000-2079. Stored and shown dates
  // keep their MM-DD-YYYY form.
  auto key = [](std::string_view date) {
    const Fields f = ReadFields(date, '-');
    int year = f.third;
    if (f.third_digits > 0 && f.third_digits <= 2) year += year >= 80 ? 1900 : 2000;
    return std::tuple(year, f.first, f.second);
  };
  return key(a) >= key(b);
}

}  // namespace text
