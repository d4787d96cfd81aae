// The check of a date typed as MM-DD-YY (the EXPEL date, the NEW files date).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/terminal.h"

namespace io {

// A text of 7 characters gets a "0" in front; then it must be 8 characters
// with month 1-12, day 1-31 (not checked against the month) and year 0-99,
// any separators. Returns the date with "-" as its separators, or shows why
// it was refused (after an empty line) and returns nothing.
std::optional<std::string> CheckDate(const Terminal& t, std::string_view text);

}  // namespace io
