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

using platform::kLockRefused;  // "Permission denied": another program holds the lock
constexpr std::uint64_t kMaxFreeSpace = 2147483647;

// Opens the file under /SH, its lock retried as RetryAsking retries it.
int OpenShared(const TextFiles& files, platform::TextFile& file, const std::filesystem::path& path,
               OpenMode mode, std::string_view name) {
  return RetryAsking(files, name, [&] { return file.Open(path, mode, true); });
}

// The errors an input open meets when there is no file to open.
bool NoSuchFile(int error) { return error == 53 || error == 64 || error == 75 || error == 76; }

}  // namespace

int RetryAsking(const TextFiles& files, std::string_view name,
                const std::function<int()>& attempt) {
  const std::string locked = text::Upper(name) + " file locked:";
  for (;;) {
    const int result = platform::RetryRefused(files.clock, files.retry, attempt);
    if (result != kLockRefused) return result;
    if (!files.ask || !files.ask(locked + "  try again")) {
      if (files.log) files.log(locked + "  retry aborted");
      return kLockRefused;
    }
    if (files.log) files.log(locked + "  retried access");
  }
}

OpenedText OpenText(const TextFiles& files, std::string_view name, OpenMode mode) {
  OpenedText opened;
  const std::optional<std::filesystem::path> path = files.files.Resolve(name);
  if (!path) {
    opened.error = 64;
    return opened;
  }
  opened.error = files.shared ? OpenShared(files, opened.file, *path, mode, name)
                              : opened.file.Open(*path, mode, false);
  if (opened.error != 0) opened.file.Close();
  return opened;
}

TextFiles TextFilesOf(Board& board) {
  TextFiles files{board.os.files,
                  board.os.clock,
                  board.Has("/SH"),
                  platform::LockRetry{},
                  {},
                  [&board](std::string_view line) { logs::WriteNodeLog(board, line); }};
  // Somebody can answer once a caller (or the SysOp at the console) is
  // admitted; never while a call is being answered, nor at start-up or at
  // READY, when perhaps nobody is there.
  if (board.call.admitted && board.call.SomebodyOnLine()) {
    files.ask = [&board](std::string_view question) {
      return core::AskRetryLocked(board, question);
    };
  }
  return files;
}

platform::TextFile OpenTextFile(Board& board, std::string_view name, OpenMode mode) {
  board.errors.file_ok = true;
  OpenedText opened = OpenText(TextFilesOf(board), name, mode);
  if (opened.error == 0) return std::move(opened.file);
  FailedOpen(board, opened.error);
  return platform::TextFile();
}

void FailedOpen(Board& board, int error) {
  // The handler's verdict: the failure is either the expected one or a
  // report. A lock retry given up is expected: the caller goes on.
  board.errors.file_ok = false;
  if (error != kLockRefused && !core::AbsorbError(board, error)) throw core::BoardError(error);
}

void RenameToBackup(const platform::FileSystem& files, std::string_view base,
                    std::string_view ext) {
  const std::string backup = std::string(base) + ".bak";
  const std::string source = std::string(base) + "." + std::string(ext);
  if (files.Exists(backup)) {
    if (int error = files.Remove(backup); error != 0) throw core::BoardError(error);
  }
  if (!files.Exists(source)) return;
  if (int error = files.Rename(source, backup); error != 0) throw core::BoardError(error);
}

bool FileExists(const platform::FileSystem& files, std::string_view name) {
  const std::optional<std::filesystem::path> path = files.Resolve(name);
  if (!path) return false;
  platform::TextFile file;
  const int error = file.Open(*path, OpenMode::kInput, false);
  if (error != 0 && !NoSuchFile(error)) throw core::BoardError(error);
  return error == 0;
}

bool FileExists(Board& board, std::string_view name) {
  board.errors.file_ok = FileExists(board.os.files, name);
  return board.errors.file_ok;
}

std::int64_t FileSize(const platform::FileSystem& files, std::string_view name) {
  const std::int64_t length = files.Length(name);
  if (length > 0) return length;
  if (length == 0) files.Remove(name);  // an empty file is not kept
  return 0;
}

std::uint64_t FreeDiskSpace(const platform::FileSystem& files, std::string_view path) {
  std::string drive;  // the board's own directory: the current drive
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = static_cast<char>(text::Upper(path.substr(0, 1))[0]);
    if (letter >= 'A' && letter <= 'Z') drive = std::string(1, letter) + ":\\";
  }
  return std::min(files.FreeSpace(drive), kMaxFreeSpace);
}

}  // namespace store
