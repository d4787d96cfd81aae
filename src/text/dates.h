// Date and time helpers: dates are MM-DD-YYYY, times HH:MM:SS (24-hour).
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace text {

int Weekday(std::string_view date);  // 1 = Sunday ... 7 = Saturday
std::string WeekdayName(std::string_view date);
std::string MonthName(int month);              // 1-12
std::string LongDate(std::string_view date);   // "March 7, 1994"
std::string ShortTime(std::string_view time);  // "9:05 p.m."
// Weekday name - long date - short time of the reading.
std::string DateTimeText(const platform::ClockReading& now);
// True when a is the same day as b or later. Two-digit years are read with
// the window 80-99 = 1980-1999 and 00-79 = 2000-2079.
bool DateOnOrAfter(std::string_view a, std::string_view b);

}  // namespace text
