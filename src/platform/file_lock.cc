#include "platform/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/file_system.h"

namespace platform {

namespace {

struct flock Describe(short type, ByteRange range) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = range.start;
  request.l_len = range.length;
  request.l_pid = 0;  // required of open-file-description locks
  return request;
}

// One F_OFD_SETLK: 0, kLockRefused, or a board error.
int SetLock(int fd, short type, ByteRange range) {
  struct flock request = Describe(type, range);
  while (::fcntl(fd, F_OFD_SETLK, &request) != 0) {
    if (errno == EINTR) continue;
    // A conflicting lock is EAGAIN or EACCES, as the system chooses.
    if (errno == EAGAIN || errno == EACCES) return kLockRefused;
    return BoardErrorFromErrno(errno);
  }
  return 0;
}

}  // namespace

ByteRange RecordRange(std::int64_t number, int size) { return {(number - 1) * size, size}; }

FileLock::FileLock(FileLock&& other) noexcept { *this = std::move(other); }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    range_ = other.range_;
    other.fd_ = -1;
  }
  return *this;
}

void FileLock::Release() {
  if (fd_ < 0) return;
  SetLock(fd_, F_UNLCK, range_);
  fd_ = -1;
}

int TryLock(int fd, LockKind kind, ByteRange range, FileLock& lock) {
  // The same lock is converted in place by the system (on a refusal it stays
  // as it was); any other is given back first.
  if (lock.fd_ != fd || lock.range_ != range) lock.Release();
  const int result = SetLock(fd, kind == LockKind::kShared ? F_RDLCK : F_WRLCK, range);
  if (result != 0) return result;
  lock.fd_ = fd;
  lock.range_ = range;
  return 0;
}

int TryLockAppend(int fd, FileLock& lock, std::int64_t* length) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return BoardErrorFromErrno(errno);
  // Locked from the length seen: should the file have grown meanwhile, the
  // lock still covers its new end, and the length is read again below. The
  // range is kept as absolute bytes, so that the release gives back exactly
  // what was taken however the file has grown.
  const int result = TryLock(fd, LockKind::kExclusive, {info.st_size, 0}, lock);
  if (result != 0) return result;
  if (length != nullptr) {
    if (::fstat(fd, &info) != 0) {
      const int error = BoardErrorFromErrno(errno);
      lock.Release();
      return error;
    }
    *length = info.st_size;
  }
  return 0;
}

bool WouldConflict(int fd, LockKind kind, ByteRange range) {
  struct flock request = Describe(kind == LockKind::kShared ? F_RDLCK : F_WRLCK, range);
  if (::fcntl(fd, F_OFD_GETLK, &request) != 0) return false;
  return request.l_type != F_UNLCK;
}

int RetryRefused(Clock& clock, const LockRetry& retry, const std::function<int()>& attempt) {
  const double until = clock.Monotonic() + retry.give_up_after;
  const int longest = std::max(1, retry.longest_pause_ms);
  int pause = std::clamp(retry.first_pause_ms, 1, longest);
  for (;;) {
    const int result = attempt();
    if (result != kLockRefused) return result;
    const double left = until - clock.Monotonic();
    if (left <= 0) return result;
    clock.Sleep(std::min(pause, static_cast<int>(std::ceil(left * 1000))));
    pause = std::min(pause * 2, longest);
  }
}

int LockFile::Open(const std::filesystem::path& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return BoardErrorFromErrno(errno);
  fd_ = fd;
  return 0;
}

int LockFile::Take(LockKind kind) {
  if (fd_ < 0) return 52;  // Bad file name or number
  // The first byte stands for what the file locks; the file holds no data.
  const int result = TryLock(fd_, kind, {0, 1}, lock_);
  if (result == 0) kind_ = kind;
  return result;
}

void LockFile::Close() {
  lock_.Release();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
