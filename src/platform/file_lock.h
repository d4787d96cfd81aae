// Locks that keep the lines of one board directory out of each other's
// writes: byte ranges of a shared file (a record for a rewrite, the end of
// the file for an append), the bounded retry of a refused lock, and the
// board-wide lock that keeps the daily maintenance off a busy board.
//
// Every lock here is a POSIX record lock of the open-file-description kind
// (F_OFD_SETLK, F_OFD_GETLK), one kind throughout:
//  - it belongs to the open file description, not to the process, so closing
//    some other descriptor of the same file (a second open for a quick read)
//    leaves it alone, where a classic POSIX lock would silently vanish;
//  - two opens of one file conflict like two processes, also in one process;
//  - it goes with the last descriptor of its description: a line killed with
//    SIGKILL holds nothing afterwards;
//  - NFS carries it between machines. flock must not be mixed in: over NFS
//    Linux emulates flock as fcntl locks, and the two kinds then deadlock.
// A forked child shares the parent's descriptions and so its locks: a lock
// is only ever taken on a descriptor opened close-on-exec, so that no program
// the board starts holds one past its exec.
//
// A lock never waits here: a refusal comes back at once as 70 (the board's
// "Permission denied"), and RetryRefused waits for it with a bounded back-off.
// What a lock protects must be re-read from the file once it is held (the
// length, the record): nothing read before may be trusted after.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/clock.h"

namespace platform {

// The board's error number for a lock that another open file holds.
inline constexpr int kLockRefused = 70;

enum class LockKind {
  kShared,     // readers: any number at once
  kExclusive,  // one writer, and no reader meanwhile
};

// Bytes [start, start + length) of a file; length 0 runs on past the end of
// the file, however far it grows.
struct ByteRange {
  std::int64_t start = 0;
  std::int64_t length = 0;

  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// Record `number` (from 1) of a file of `size`-byte records.
ByteRange RecordRange(std::int64_t number, int size);
// The whole file, as it is and as it grows.
inline constexpr ByteRange kWholeFile{0, 0};

// A lock held on a range of an open file; given back when the guard goes.
// The guard does not own the descriptor, which must stay open while the
// lock is held (closing it gives the lock up as well).
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock() { Release(); }

  bool held() const { return fd_ >= 0; }
  const ByteRange& range() const { return range_; }
  void Release();

 private:
  friend int TryLock(int fd, LockKind kind, ByteRange range, FileLock& lock);
  friend int TryLockAppend(int fd, FileLock& lock, std::int64_t* length);
  int fd_ = -1;
  ByteRange range_;
};

// Takes the lock on the open file without waiting: 0 with `lock` holding it,
// kLockRefused while another open file description holds a conflicting one,
// else a board error. When `lock` already holds this range of this file it
// is converted to the new kind (and kept as it was on a refusal); a lock it
// held elsewhere is given back first. Async-signal-safe: no allocation.
int TryLock(int fd, LockKind kind, ByteRange range, FileLock& lock);

// The exclusive lock of an append: from the end of the file on. Any two
// append locks of a file conflict (both run on to its end), while records
// before the end stay free for readers and rewriters. With the lock held,
// `length` (when given) gets the file's length as it is now: the place of
// the new record.
int TryLockAppend(int fd, FileLock& lock, std::int64_t* length = nullptr);

// Whether a lock of `kind` on the range would be refused now, without
// taking it (F_OFD_GETLK). Locks of this same description never conflict.
bool WouldConflict(int fd, LockKind kind, ByteRange range);

// How long a refused lock is tried again. One round is the whole bound: a
// line gives up (and may ask its question) only after it.
struct LockRetry {
  double give_up_after = 5.0;  // seconds, first try to last
  int first_pause_ms = 1;      // the pause after the first refusal
  int longest_pause_ms = 50;   // pauses double up to this
};

// Calls `attempt` until it returns anything but kLockRefused or the bound is
// spent, pausing between tries through the clock (no spinning; a fake clock
// makes the waits instant in tests). Returns the last result: 0, the error,
// or kLockRefused when the round ended refused. Pauses never run past the
// bound, so the round ends within give_up_after.
int RetryRefused(Clock& clock, const LockRetry& retry, const std::function<int()>& attempt);

// A lock file in the board directory, never renamed or deleted: the lock
// of a file that is replaced by a rename (CALL.LOG) sits on one, since a
// lock on a file that is renamed over protects nothing. The board-wide lock
// is one too (BoardLock): lines hold it shared while a call is on; the daily
// maintenance takes it exclusively, without waiting, and is postponed when
// it cannot.
class LockFile {
 public:
  LockFile() = default;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile() { Close(); }

  // Opens the lock file, creating it empty when missing; 0 or a board error.
  int Open(const std::filesystem::path& path);
  bool is_open() const { return fd_ >= 0; }
  // Without waiting: 0, or kLockRefused while the daily run holds it.
  int TryShared() { return Take(LockKind::kShared); }
  // Without waiting: 0, or kLockRefused while any line holds it.
  int TryExclusive() { return Take(LockKind::kExclusive); }
  bool held() const { return lock_.held(); }
  // Held, and exclusively.
  bool exclusive() const { return lock_.held() && kind_ == LockKind::kExclusive; }
  void Release() { lock_.Release(); }
  void Close();

 private:
  int Take(LockKind kind);
  int fd_ = -1;
  FileLock lock_;
  LockKind kind_ = LockKind::kShared;
};

using BoardLock = LockFile;

}  // namespace platform
