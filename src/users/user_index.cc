#include "users/user_index.h"

#include <algorithm>

#include "text/text.h"
#include "users/user_db_recovery.h"

namespace users {

UserIndex WholeFileIndex() {
  UserIndex index;
  index.entry.fill(1);
  return index;
}

UserIndex ParseUserIndex(std::string_view text) {
  UserIndex index;
  std::size_t count = 0;
  std::size_t at = 0;
  while (count < index.entry.size()) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
    const long long value = text::RoundToInteger(text::ReadNumber(text.substr(at, end - at)));
    // A number the blocks cannot start at would send the search outside
    // the file or past users; the whole file is searched instead.
    if (value < 1 || value > 0x7FFFFFFF || (count > 0 && value < index.entry[count - 1])) {
      return WholeFileIndex();
    }
    index.entry[count++] = static_cast<int>(value);
    at = end;
  }
  return count == index.entry.size() ? index : WholeFileIndex();
}

std::string FormatUserIndex(const UserIndex& index) {
  std::string text;
  for (int value : index.entry) text += std::to_string(value) + "\r\n";
  return text;
}

UserIndex LoadUserIndex(const platform::FileSystem& files) {
  auto path = files.Resolve(kIndexLogName);
  if (!path) return WholeFileIndex();
  platform::TextFile file;
  if (file.Open(*path, platform::TextFile::Mode::kInput, false) != 0) return WholeFileIndex();
  std::string text, line;
  while (file.ReadLine(line)) text += line + "\n";
  return ParseUserIndex(text);
}

int IndexLetter(std::string_view name) {
  const int code =
      name.empty() ? 'A' : static_cast<unsigned char>(text::Upper(name.substr(0, 1))[0]);
  const int k = code - 64;
  return k >= 1 && k <= 26 ? k : 1;
}

IndexRange LookUpUserIndex(const UserIndex& index, std::string_view name) {
  const int k = IndexLetter(name);
  const int next = k + 1 > 26 ? 26 : k + 1;
  return {index.entry[k - 1] - 1, index.entry[next - 1] + 1, index.entry[25]};
}

int FirstRecordForLetter(const UserIndex& index, std::string_view name, int record_count) {
  const int first = index.entry[IndexLetter(name) - 1];
  return first >= 1 && first <= record_count ? first : 1;
}

}  // namespace users
