#include "platform/clock.h"

#include <poll.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace platform {

std::string FormatDate(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
  return text;
}

std::string FormatTime(int hour, int minute, int second) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
  return text;
}

ClockReading SystemClock::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  ClockReading reading;
  reading.date = FormatDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  reading.time = FormatTime(local.tm_hour, local.tm_min, local.tm_sec);
  reading.seconds_since_midnight =
      local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
  return reading;
}

double MonotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::Monotonic() { return MonotonicSeconds(); }

void SystemClock::Sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SystemClock::Wait(const WaitSet& set) {
  pollfd fds[WaitSet::kMostDescriptors];
  for (int i = 0; i < set.size(); ++i) {
    fds[i] = {set[i].fd,
              static_cast<short>((set[i].read ? POLLIN : 0) | (set[i].write ? POLLOUT : 0)), 0};
  }
  const double seconds = set.seconds();
  timespec timeout{static_cast<time_t>(seconds),
                   static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
  ::ppoll(fds, static_cast<nfds_t>(set.size()), &timeout, nullptr);
}

}  // namespace platform
