#include "store/line_files.h"

#include <optional>
#include <system_error>

#include "core/board.h"
#include "text/text.h"

namespace store {

std::string LineFolder(int line) {
  return line <= 1 ? std::string() : "line" + text::NumStr(line) + "\\";
}

std::string LineFile(int line, std::string_view name) {
  return LineFolder(line) + std::string(name);
}

int PrepareLineFiles(core::Board& board) {
  const int line = board.line.number;
  board.node_log.file_name = LineFile(line, "node.log");
  if (line <= 1) return 0;
  const std::string folder = LineFolder(line);
  const std::string name = folder.substr(0, folder.size() - 1);
  if (std::optional<std::filesystem::path> path = board.os.files.Resolve(name)) {
    std::error_code error;
    if (std::filesystem::is_directory(*path, error)) return 0;
  }
  return board.os.files.MakeDirectory(name);
}

std::filesystem::path LineDirectory(core::Board& board) {
  std::filesystem::path dir = board.os.files.board_dir();
  if (board.line.number > 1) {
    const std::string folder = LineFolder(board.line.number);
    dir = board.os.files.Resolve(folder.substr(0, folder.size() - 1)).value_or(dir);
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(dir, error);
  std::string text = (error ? dir : absolute).lexically_normal().string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace store
