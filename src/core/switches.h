// Command-line switches: a slash and two letters, present when that text
// occurs anywhere in the upper-cased command-line tail.
#pragma once

#include <string>
#include <string_view>

namespace core {

// A board directory runs 1 to 16 lines, each a run of the board as one line
// is: /LI:n gives the run its line number.
inline constexpr int kMostLines = 16;

class Switches {
 public:
  Switches() = default;
  // The tail as given (the arguments joined by single blanks).
  explicit Switches(std::string_view tail);

  // The tail with leading blanks removed, in upper case.
  const std::string& tail() const { return tail_; }
  bool Has(std::string_view text) const;
  // The number after the separator that follows the switch; 0 when absent.
  int Value(std::string_view name, char separator) const;
  // 3 unless /S2= gives 1 to 127.
  int EscapeCharacter() const;
  // "/" followed by today's date MM-DD-YYYY: the test mode of that day.
  bool DateSwitchGiven(std::string_view today) const;
  // The line this run serves: /LI:n, 1 to kMostLines; 1 without the switch
  // or with a value out of range.
  int LineNumber() const;

 private:
  std::string tail_;
};

// The value when min <= value <= max, else the default (never the nearer bound).
int Clamp(long long value, long long min, long long max, int default_value);

}  // namespace core
