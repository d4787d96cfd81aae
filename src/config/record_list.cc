#include "config/record_list.h"

#include "core/switches.h"
#include "text/text.h"

namespace config {

namespace {

constexpr std::size_t kPasswordLength = 25;
constexpr std::size_t kNameLength = 50;

}  // namespace

bool ReadRecordList(core::Board& board, const RecordListKeys& keys, int start_level,
                    const std::function<bool(const ListLine&)>& each) {
  int level = start_level;
  std::string password;
  std::string name;
  return ReadIniList(board, keys.base, keys.terminator, [&](const IniLine& line) {
    if (!keys.security.empty() && line.key == keys.security) {
      level = core::Clamp(text::RoundToInteger(line.number), 0, 999, 0);
    } else if (!keys.password.empty() && line.key == keys.password) {
      password = line.value.substr(0, kPasswordLength);
    } else if (line.key == keys.name) {
      name = line.value.substr(0, kNameLength);
    }
    return each(ListLine{line, level, password, name});
  });
}

}  // namespace config
