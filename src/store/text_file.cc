#include "store/text_file.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/board.h"
#include "core/error_context.h"
#include "core/events.h"
#include "logs/node_log.h"
#include "text/text.h"

namespace store {

using core::Board;

namespace {

constexpr int kLockRefused = 70;      // "Permission denied": another program holds the lock
constexpr int kQuestionEvery = 9;     // refusals between two "try again" questions
constexpr std::uint64_t kMaxFreeSpace = 2147483647;

// The handler's verdict on an open that failed: the file-ok flag goes down
// and the failure is either the expected one or a report.
void FailedOpen(Board& board, int error) {
  board.errors.file_ok = false;
  if (!core::AbsorbError(board, error)) throw core::BoardError(error);
}

// Retries an output or append open that another program's lock refuses.
// Returns the last result of the open; file_ok is cleared when the SysOp
// gives up.
int RetryLockedOpen(Board& board, platform::TextFile& file, const std::filesystem::path& path,
                    platform::TextFile::Mode mode, std::string_view name, int result) {
  const std::string locked = text::Upper(name) + " file locked:";
  int refusals = 0;
  while (result == kLockRefused) {
    ++refusals;
    if (refusals % kQuestionEvery == 0) {
      if (!core::AskRetryLocked(board, locked + "  try again")) {
        logs::WriteNodeLog(board, locked + "  retry aborted");
        board.errors.file_ok = false;
        return result;
      }
      logs::WriteNodeLog(board, locked + "  retried access");
    }
    result = file.Open(path, mode, true);
  }
  return result;
}

}  // namespace

platform::TextFile OpenTextFile(Board& board, std::string_view name, char mode) {
  board.errors.file_ok = true;
  platform::TextFile::Mode file_mode;
  switch (mode) {
    case 'i': file_mode = platform::TextFile::Mode::kInput; break;
    case 'o': file_mode = platform::TextFile::Mode::kOutput; break;
    case 'a': file_mode = platform::TextFile::Mode::kAppend; break;
    default:
      board.errors.file_ok = false;
      throw core::BoardError(54);  // Bad file mode
  }
  platform::TextFile file;
  const std::optional<std::filesystem::path> path = board.os.files.Resolve(name);
  if (!path) {
    FailedOpen(board, 64);
    return file;
  }
  const bool shared = board.Has("/SH");
  int result = file.Open(*path, file_mode, shared);
  if (shared && result == kLockRefused) {
    result = RetryLockedOpen(board, file, *path, file_mode, name, result);
    if (!board.errors.file_ok) return platform::TextFile();
  }
  if (result != 0) FailedOpen(board, result);
  return file;
}

bool ProbeDirectory(Board& board, std::string_view path) {
  const std::string name = std::string(path) + "VEKO.TMP";
  const std::optional<std::filesystem::path> host = board.os.files.Resolve(name);
  if (!host) return false;
  platform::TextFile probe;
  const int result = probe.Open(*host, platform::TextFile::Mode::kOutput, false);
  probe.Close();
  switch (result) {
    case 0: return true;
    case 53:  // a missing directory on the way
    case 64:
    case 75:
    case 76: return false;
    default: throw core::BoardError(result);
  }
}

void RenameToBackup(Board& board, std::string_view base, std::string_view ext) {
  const std::string backup = std::string(base) + ".bak";
  const std::string source = std::string(base) + "." + std::string(ext);
  platform::FileSystem& files = board.os.files;
  if (files.Exists(backup)) {
    if (int error = files.Remove(backup); error != 0) throw core::BoardError(error);
  }
  if (!files.Exists(source)) return;
  if (int error = files.Rename(source, backup); error != 0) throw core::BoardError(error);
}

bool FileExists(Board& board, std::string_view name) {
  core::ErrorContext expect_absent(board, 64);
  platform::TextFile file = OpenTextFile(board, name, 'i');
  return board.errors.file_ok && file.is_open();
}

std::int64_t FileSize(Board& board, std::string_view name) {
  platform::FileSystem& files = board.os.files;
  const std::int64_t length = files.Length(name);
  if (length > 0) return length;
  if (length == 0) files.Remove(name);  // an empty file is not kept
  return 0;
}

std::uint64_t FreeDiskSpace(Board& board, std::string_view path) {
  std::string drive;  // the board's own directory: the current drive
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = static_cast<char>(text::Upper(path.substr(0, 1))[0]);
    if (letter >= 'A' && letter <= 'Z') drive = std::string(1, letter) + ":\\";
  }
  return std::min(board.os.files.FreeSpace(drive), kMaxFreeSpace);
}

}  // namespace store
