#include "core/switches.h"

#include <climits>

#include "text/text.h"

namespace core {

// "/SU" is listed on the syntax screen as suppressing NODE.LOG, but the
// switch that does so is "/NO": "/SU" is deliberately left without effect,
// so a board started with it alone keeps its log.

Switches::Switches(std::string_view tail) {
  const auto first = tail.find_first_not_of(' ');
  tail_ = first == std::string_view::npos ? std::string() : text::Upper(tail.substr(first));
}

bool Switches::Has(std::string_view text) const {
  if (text.empty()) return false;
  return tail_.find(text::Upper(text)) != std::string::npos;
}

namespace {

// The decimal number at the start of the text (leading blanks dropped),
// rounded; 0 when there is none.
int NumberAtStart(std::string_view text) {
  const long long value = text::RoundToInteger(text::ReadNumber(text::Trim(text)));
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

int Switches::Value(std::string_view name, char separator) const {
  const auto at = tail_.find(text::Upper(name));
  if (name.empty() || at == std::string::npos) return 0;
  const auto mark = tail_.find(separator, at);
  // Without a separator the whole tail is read; it begins with "/", so 0.
  if (mark == std::string::npos) return NumberAtStart(tail_);
  return NumberAtStart(std::string_view(tail_).substr(mark + 1));
}

int Switches::EscapeCharacter() const {
  constexpr int kDefault = 3;  // Ctrl-C, the modem's usual escape character
  if (!Has("/S2")) return kDefault;
  const auto at = tail_.find("/S2=");
  const int value =
      at == std::string::npos ? 0 : NumberAtStart(std::string_view(tail_).substr(at + 4));
  return Clamp(value, 1, 127, kDefault);
}

bool Switches::DateSwitchGiven(std::string_view today) const {
  return !today.empty() && Has("/" + std::string(today));
}

int Switches::LineNumber() const { return Clamp(Value("/LI", ':'), 1, kMostLines, 1); }

int Clamp(long long value, long long min, long long max, int default_value) {
  if (value < min || value > max) return default_value;
  return static_cast<int>(value);
}

}  // namespace core
