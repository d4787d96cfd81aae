#include "text/text.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace text {

std::string NumStr(long long n) { return std::to_string(n); }

std::string BlankNum(long long n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string RightTrim(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  if (last == std::string_view::npos) return {};
  return std::string(text.substr(0, last + 1));
}

std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string Lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

std::string AppendCR(std::string_view text) { return std::string(text) + '\r'; }

std::string TextToCR(std::string_view text) { return std::string(text.substr(0, text.find('\r'))); }

std::string LeftJustify(std::string_view text, int width) {
  if (width <= 0) return {};
  std::string result(text.substr(0, static_cast<std::size_t>(width)));
  result.resize(static_cast<std::size_t>(width), ' ');
  return result;
}

std::string RightJustify(std::string_view text, int width) {
  if (width <= 0) return {};
  const auto w = static_cast<std::size_t>(width);
  if (text.size() >= w) return std::string(text.substr(0, w));
  return std::string(w - text.size(), ' ') + std::string(text);
}

std::string RemoveChar(std::string_view text, char c) {
  std::string result;
  result.reserve(text.size());
  for (char ch : text) {
    if (ch != c) result += ch;
  }
  return result;
}

namespace {

// VAL ignores blanks, tabs and line feeds anywhere in the number.
bool Skippable(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double ReadNumber(std::string_view text) {
  std::size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && Skippable(text[i])) ++i;
  };
  skip();
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Digits are gathered into a plain decimal text and converted once, so
  // that "0.1" reads exactly as the compiler would read it.
  std::string digits;
  bool any_digit = false;
  bool seen_point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (Skippable(c)) continue;
    if (IsDigit(c)) {
      digits += c;
      any_digit = true;
    } else if (c == '.' && !seen_point) {
      digits += c;
      seen_point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return 0;
  // An exponent "E" or "D" with an optional sign; without digits it is 0.
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    ++i;
    skip();
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    for (; i < text.size(); ++i) {
      if (Skippable(text[i])) continue;
      if (!IsDigit(text[i])) break;
      if (exponent < 10000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  digits += "e" + std::to_string(exponent);
  double value = std::strtod(digits.c_str(), nullptr);
  return negative ? -value : value;
}

long long RoundToInteger(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kMax = static_cast<double>(std::numeric_limits<long long>::max());
  constexpr double kMin = static_cast<double>(std::numeric_limits<long long>::min());
  const double rounded = std::round(value);  // halves away from zero
  if (rounded >= kMax) return std::numeric_limits<long long>::max();
  if (rounded <= kMin) return std::numeric_limits<long long>::min();
  return static_cast<long long>(rounded);
}

std::string ElapsedText(long long seconds) {
  if (seconds < 60) return BlankNum(seconds) + " second(s)";
  return BlankNum(seconds / 60) + " minute(s)";
}

long long CeilDivide(long long a, int b) {
  if (b == 0) return 1;  // callers never divide by zero; no crash if one does
  // Exact in a double for the 32-bit counts the board divides.
  double q = static_cast<double>(a) / b;
  if (q != std::trunc(q) || q == 0) q += 1;
  return static_cast<long long>(std::trunc(q));
}

}  // namespace text
