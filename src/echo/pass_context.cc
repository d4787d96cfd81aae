#include "echo/pass_context.h"

#include <cstdio>

namespace echo {

namespace {

bool Digits(std::string_view text, std::size_t at, std::size_t n, int& value) {
  value = 0;
  if (at + n > text.size()) return false;
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

std::function<void()>& StepHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void SetNetworkStepHook(std::function<void()> hook) { StepHook() = std::move(hook); }

void NetworkStep() {
  if (StepHook()) StepHook()();
}

std::optional<ftn::PacketDate> BoardDate(std::string_view date, std::string_view time) {
  ftn::PacketDate d;
  if (date.size() != 10 || time.size() != 8 || date[2] != '-' || date[5] != '-' || time[2] != ':' ||
      time[5] != ':' || !Digits(date, 0, 2, d.month) || !Digits(date, 3, 2, d.day) ||
      !Digits(date, 6, 4, d.year) || !Digits(time, 0, 2, d.hour) || !Digits(time, 3, 2, d.minute) ||
      !Digits(time, 6, 2, d.second)) {
    return std::nullopt;
  }
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 ||
      d.second > 59) {
    return std::nullopt;
  }
  return d;
}

std::string BoardDateText(const ftn::PacketDate& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", d.month % 100, d.day % 100, d.year % 10000);
  return text;
}

std::string BoardTimeText(const ftn::PacketDate& d) {
  return TwoDigits(d.hour) + ":" + TwoDigits(d.minute) + ":" + TwoDigits(d.second);
}

std::int64_t UnixSeconds(const ftn::PacketDate& d) {
  // Days from the civil date (the proleptic Gregorian calendar).
  const int y = d.year - (d.month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (d.month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + d.day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = std::int64_t{era} * 146097 + doe - 719468;
  return days * 86400 + d.hour * 3600 + d.minute * 60 + d.second;
}

}  // namespace echo
