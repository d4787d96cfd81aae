#include "store/shared_text.h"

#include <string>

#include "platform/file_lock.h"
#include "store/record_log.h"

namespace store {

namespace {

// How often one append may find its file deleted or replaced by another
// line before it gives up (each time a new file has taken the name).
constexpr int kReopenLimit = 100;

}  // namespace

int AppendShared(const TextFiles& files, std::string_view name, std::string_view text,
                 std::string_view when_new) {
  const auto path = files.files.Resolve(name);
  if (!path) return 64;  // Bad file name
  for (int reopened = 0; reopened <= kReopenLimit; ++reopened) {
    platform::RecordFile file;
    if (int error = file.Open(*path, true); error != 0) return error;
    std::int64_t length = 0;
    platform::FileLock lock;
    if (files.shared) {
      if (int error = RetryAsking(files, name, [&] { return file.TryLockAppend(lock, &length); });
          error != 0) {
        return error;
      }
      // Removed (or replaced) while the lock was awaited: the next open
      // finds the file as it is now.
      if (!file.StillNamed(*path)) continue;
    } else {
      length = file.Length();
    }
    std::string bytes;
    if (length == 0) bytes = when_new;
    bytes += text;
    if (int error = file.WriteAt(length, bytes.data(), bytes.size()); error != 0) return error;
    WriteStep();
    return 0;
  }
  return platform::kLockRefused;
}

bool RemoveIfUnchanged(const TextFiles& files, std::string_view name, std::int64_t length) {
  const auto path = files.files.Resolve(name);
  if (!path || length < 0) return false;
  platform::RecordFile file;
  if (file.Open(*path, false) != 0) return false;
  platform::FileLock lock;
  if (files.shared) {
    const int held = platform::RetryRefused(files.clock, files.retry, [&] {
      return file.TryLock(platform::LockKind::kExclusive, platform::kWholeFile, lock);
    });
    if (held != 0 || !file.StillNamed(*path)) return false;
  }
  if (file.Length() != length) return false;
  return files.files.Remove(name) == 0;
}

}  // namespace store
