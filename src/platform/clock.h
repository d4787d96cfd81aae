// The board's clock: the date MM-DD-YYYY, the time HH:MM:SS, seconds since
// midnight, a monotonic reading for timers, and the short sleep of every wait loop.
#pragma once

#include <string>

#include "platform/wait_set.h"

namespace platform {

struct ClockReading {
  std::string date;               // MM-DD-YYYY
  std::string time;               // HH:MM:SS, 24-hour
  double seconds_since_midnight;  // 0.0 to 86399.99
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading Now() = 0;
  // Seconds from an arbitrary origin; never goes back, unaffected by midnight.
  virtual double Monotonic() = 0;
  // Gives up the processor for a few milliseconds.
  virtual void Sleep(int milliseconds) = 0;
  // Waits until one of the set's descriptors is ready or its time is up;
  // every wait loop of the board calls it. A clock that watches no
  // descriptors sleeps a few milliseconds.
  virtual void Wait(const WaitSet& set) { Sleep(5); }
};

// The host's local time.
class SystemClock : public Clock {
 public:
  ClockReading Now() override;
  double Monotonic() override;
  void Sleep(int milliseconds) override;
  void Wait(const WaitSet& set) override;
};

// Seconds of the host's monotonic clock, for the backends' own timers.
double MonotonicSeconds();

// Formats a broken-down local time the way the board stores it.
std::string FormatDate(int year, int month, int day);
std::string FormatTime(int hour, int minute, int second);

}  // namespace platform
