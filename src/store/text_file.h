// The text-file opener with the /SH sharing modes and lock retry, the
// directory probe with VEKO.TMP, the backup rename, and the file helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"

namespace core {
struct Board;
}

namespace store {

// kInput, kOutput (created or emptied), kAppend (created if missing).
using OpenMode = platform::TextFile::Mode;

// What the opener works with: the board's files and, under /SH, the clock
// its lock retry waits by, the length of one round of that retry, who may be
// asked "<NAME> file locked:  try again" when a round ends refused, and where
// the answer is logged.
struct TextFiles {
  const platform::FileSystem& files;
  platform::Clock& clock;
  bool shared = false;  // /SH: output and append opens lock the file
  platform::LockRetry retry;
  // The lock retry's question, true to try again; empty while nobody can
  // answer it, which gives the open up as a "no" would.
  std::function<bool(std::string_view question)> ask;
  // A line for NODE.LOG: what was answered.
  std::function<void(std::string_view line)> log;
};

// An open text file, or the board error that refused it: 53 a missing file,
// 64 a bad name, 75 refused access, 76 a missing path, 70 a lock retry given
// up (another program kept the file), any other the host's failure.
struct OpenedText {
  platform::TextFile file;
  int error = 0;
};

// Under /SH an output or append open holds an exclusive lock of the whole
// file while it is open (input opens take none: others may read and write
// meanwhile). A lock held by another program is tried again with short
// pauses for one round of the retry; a round that ends refused asks the
// question, and "y" begins another round, while "n" or nobody to ask gives
// the open up (error 70). "retried access" or "retry aborted" is logged.
OpenedText OpenText(const TextFiles& files, std::string_view name, OpenMode mode);

// Calls `attempt` (a lock taken under /SH) as the opener retries its lock:
// for a round of the retry while it is refused, then the question, and
// another round for each "y". Returns the last result of `attempt`, or
// kLockRefused when the retry was given up ("n", or nobody to ask).
int RetryAsking(const TextFiles& files, std::string_view name, const std::function<int()>& attempt);

// The board's context for the opener: its files and clock, /SH, NODE.LOG
// for the answers, and the question through the session once a caller or
// the SysOp has been admitted (never while a call is being answered, nor
// with nobody on line).
TextFiles TextFilesOf(core::Board& board);

// The opener as the board's operations use it: sets board.errors.file_ok,
// false when the file could not be opened. A missing file is silent; a bad
// name, path or refused access is silent only under the error-context code
// 64 (which then becomes 1) and is reported otherwise; a lock retry given up
// is silent.
platform::TextFile OpenTextFile(core::Board& board, std::string_view name, OpenMode mode);
// The same verdict on an open that failed with `error` (not 0), for the
// board's operations that open through OpenText: the file-ok flag goes down,
// and an unexpected failure is thrown as a board error.
void FailedOpen(core::Board& board, int error);

// Deletes base.bak, then renames base.ext to base.bak; a missing source is fine.
void RenameToBackup(const platform::FileSystem& files, std::string_view base, std::string_view ext);

// The file opens for input. A bad name or path is simply no file; any other
// failure of the host is a board error.
bool FileExists(const platform::FileSystem& files, std::string_view name);
// The same for the board's operations, which also find the file-ok flag set
// to the answer.
bool FileExists(core::Board& board, std::string_view name);
// The length in bytes; an empty file is deleted and gives 0.
std::int64_t FileSize(const platform::FileSystem& files, std::string_view name);
// Free bytes on the drive the path names: its letter when the second
// character is ":", else the board's own directory. Capped at 2^31 - 1, the
// most a 32-bit count of the board holds.
std::uint64_t FreeDiskSpace(const platform::FileSystem& files, std::string_view path);

}  // namespace store
