#include "config/ini_file.h"

#include <string>

#include "core/board.h"
#include "core/error_context.h"
#include "io/error_line.h"
#include "logs/node_log.h"
#include "store/text_file.h"
#include "text/text.h"

namespace config {

namespace {

constexpr std::string_view kPasswordKeyEnd = "PASSWORD=";

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

IniLine ParseIniLine(std::string_view line) {
  IniLine parsed;
  if (line.find('~') != std::string_view::npos) {
    parsed.comment = true;
    return parsed;
  }
  const std::size_t equals = line.find('=');
  if (equals != std::string_view::npos) {
    parsed.key = text::Upper(line.substr(0, equals + 1));
    parsed.value = text::Trim(line.substr(equals + 1));
  }
  parsed.number = text::ReadNumber(parsed.value);
  return parsed;
}

std::string TraceText(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals != std::string_view::npos) {
    const std::string_view key = line.substr(0, equals + 1);
    if (EndsWith(text::Upper(key), kPasswordKeyEnd)) return std::string(key);
  }
  return std::string(line);
}

bool ReadIniList(core::Board& board, std::string_view base, std::string_view terminator,
                 const std::function<bool(const IniLine&)>& line) {
  const std::string upper = text::Upper(base);
  const std::string list_name = std::string(base) + ".ini";
  std::string end_key = text::Upper(terminator);
  if (!EndsWith(end_key, "=")) end_key += "=";

  platform::TextFile file;
  {
    core::ErrorContext unreadable_is_absent(board, 64);
    if (store::FileExists(board, list_name)) {
      file = store::OpenTextFile(board, list_name, store::OpenMode::kInput);
      logs::DebugTrace(board, "Opened " + upper + ".INI");
    } else {
      file = store::OpenTextFile(board, "veko.ini", store::OpenMode::kInput);
      logs::DebugTrace(board, "Opened VEKO.INI for " + upper + " info");
    }
  }
  if (!board.errors.file_ok || !file.is_open()) return false;

  std::string text;
  while (file.ReadLine(text)) {
    const IniLine parsed = ParseIniLine(text);
    if (parsed.comment) continue;
    logs::DebugTrace(board, TraceText(text));
    if (parsed.key == end_key) break;
    if (!line(parsed)) break;
  }
  return true;
}

}  // namespace config
