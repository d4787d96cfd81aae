#include "io/date_check.h"

#include "io/output.h"
#include "text/text.h"

namespace io {

std::optional<std::string> CheckDate(const Terminal& t, std::string_view text) {
  std::string date(text);
  if (date.size() == 7) date = "0" + date;
  if (date.size() != 8) {
    Out(t, "");
    Out(t, "Invalid date format - Please use MM-DD-YY format");
    return std::nullopt;
  }
  auto field = [&](std::size_t at) {
    return text::RoundToInteger(text::ReadNumber(date.substr(at, 2)));
  };
  const long long month = field(0), day = field(3), year = field(6);
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0 || year > 99) {
    Out(t, "");
    Out(t, "Invalid date - Date must be between 01-01-00 and 12-31-99");
    return std::nullopt;
  }
  date[2] = '-';
  date[5] = '-';
  return date;
}

}  // namespace io
