// Text and number helpers shared by every subsystem.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

std::string NumStr(long long n);          // without blank: "12", "-3"
std::string BlankNum(long long n);        // with its leading blank: " 12", "-3"
std::string Trim(std::string_view text);  // blanks only; tabs stay
std::string RightTrim(std::string_view text);
std::string Upper(std::string_view text);
std::string Lower(std::string_view text);
std::string AppendCR(std::string_view text);
std::string TextToCR(
    std::string_view text);  // the text before its first CR (all of it without one)
std::string LeftJustify(std::string_view text, int width);
std::string RightJustify(std::string_view text, int width);
std::string RemoveChar(std::string_view text, char c);
// The decimal number at the start of the text, as BASIC's VAL reads it:
// blanks are skipped, an optional sign, digits, a fraction; 0 when none.
double ReadNumber(std::string_view text);
// Rounded to the nearest integer, halves away from zero; saturates.
long long RoundToInteger(double value);
// Below 60: " 45 second(s)"; else whole minutes " 1 minute(s)".
std::string ElapsedText(long long seconds);
long long CeilDivide(long long a, int b);

}  // namespace text
