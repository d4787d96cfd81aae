#include "store/shared_text.h"

#include <string>

#include "platform/file_lock.h"
#include "store/record_log.h"

namespace store {

int AppendShared(platform::FileSystem& files, platform::Clock& clock, std::string_view name,
                 std::string_view text, std::string_view when_new) {
  const auto path = files.Resolve(name);
  if (!path) return 64;  // Bad file name
  for (;;) {
    platform::RecordFile file;
    if (int error = file.Open(*path, true); error != 0) return error;
    std::int64_t length = 0;
    platform::FileLock lock;
    if (int error = RetryLock(clock, lock,
                              [&](platform::FileLock& held) {
                                return platform::TryLockAppend(file.fd(), held, &length);
                              });
        error != 0) {
      return error;
    }
    // Removed (or replaced) while the lock was awaited: the next open
    // finds the file as it is now.
    if (!file.StillAt(*path)) continue;
    std::string bytes;
    if (length == 0) bytes = when_new;
    bytes += text;
    if (int error = file.WriteAt(length, bytes.data(), bytes.size()); error != 0) return error;
    WriteStep();
    return 0;
  }
}

bool RemoveIfUnchanged(platform::FileSystem& files, platform::Clock& clock, std::string_view name,
                       std::int64_t length) {
  const auto path = files.Resolve(name);
  if (!path || length < 0) return false;
  platform::RecordFile file;
  if (file.Open(*path, false) != 0) return false;
  platform::FileLock lock;
  const int held = RetryLock(clock, lock, [&](platform::FileLock& whole) {
    return platform::TryLock(file.fd(), platform::LockKind::kExclusive, platform::kWholeFile,
                             whole);
  });
  if (held != 0 || !file.StillAt(*path) || file.Length() != length) return false;
  return files.Remove(name) == 0;
}

}  // namespace store
