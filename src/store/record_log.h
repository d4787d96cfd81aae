// A file of fixed-length records numbered from 1, open for one operation:
// USER.LOG, and the header, text and pointer files of the message groups.
// Each record kind brings its codec:
//
//   struct Codec {
//     using Record = ...;
//     static constexpr int kSize = ...;  // bytes per record
//     static void Encode(const Record&, unsigned char* out);    // kSize bytes
//     static Record Decode(const unsigned char* in);
//   };
//
// Reading or writing one record is one positioned read or write of the whole
// record. Errors of the file throw core::BoardError with the board's number.
//
// Several lines of one board write these files at once, so nothing about the
// file is kept between calls: the count is the file's length as it is now.
// A change that depends on what the file holds is made under one of the
// locks below, with what it needs read again once the lock is held.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/run_control.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"

namespace store {

// Test hook: called after every record written and every shared append, so
// that a crash test can end the process between two writes. Empty by default.
inline std::function<void()>& WriteStepHook() {
  static std::function<void()> hook;
  return hook;
}
inline void SetWriteStepHook(std::function<void()> hook) { WriteStepHook() = std::move(hook); }
inline void WriteStep() {
  if (WriteStepHook()) WriteStepHook()();
}

// Takes into `lock` the lock `attempt` takes, tried again with a bounded
// back-off while another line holds it (platform::RetryRefused): 0, 70 when
// it was still refused at the end of the round, or another board error.
inline int RetryLock(platform::Clock& clock, platform::FileLock& lock,
                     const std::function<int(platform::FileLock&)>& attempt) {
  return platform::RetryRefused(clock, platform::LockRetry{}, [&] { return attempt(lock); });
}
// The same as a lock held, or a core::BoardError thrown.
inline platform::FileLock HoldLock(platform::Clock& clock,
                                   const std::function<int(platform::FileLock&)>& attempt) {
  platform::FileLock lock;
  if (int result = RetryLock(clock, lock, attempt); result != 0) throw core::BoardError(result);
  return lock;
}

template <typename Codec>
class RecordLog {
 public:
  using Record = typename Codec::Record;
  static constexpr int kSize = Codec::kSize;

  RecordLog() = default;
  explicit RecordLog(platform::RecordFile file) : file_(std::move(file)) {}

  // Opens the file at its host path, creating it empty when `create` is set.
  static RecordLog Open(const std::filesystem::path& path, bool create) {
    platform::RecordFile file;
    if (int error = file.Open(path, create); error != 0) throw core::BoardError(error);
    return RecordLog(std::move(file));
  }

  bool is_open() const { return file_.is_open(); }
  // The number of whole records in the file as it is now (a record cut
  // short by a crash is not counted; the next one written goes over it).
  int count() const { return CountOf(file_.Length()); }

  Record Read(int number) const {
    unsigned char raw[kSize];
    ReadRaw(number, 1, raw);
    return Codec::Decode(raw);
  }
  void Write(int number, const Record& record) {
    unsigned char raw[kSize];
    Codec::Encode(record, raw);
    WriteRaw(number, raw);
  }
  // Writes the record after the last one; returns its number. Only under
  // LockAppend when other lines may append too.
  int Append(const Record& record) {
    const int number = count() + 1;
    Write(number, record);
    return number;
  }

  // Records first .. first + how_many - 1 as raw bytes, in one read; bytes
  // past the end of the file read as zero. A number below 1 is error 63.
  void ReadRaw(int first, int how_many, unsigned char* out) const {
    if (first < 1) throw core::BoardError(63);  // Bad record number
    if (int error = file_.ReadAt(Offset(first), out, static_cast<std::size_t>(how_many) * kSize);
        error != 0) {
      throw core::BoardError(error);
    }
  }
  void WriteRaw(int number, const unsigned char* record) {
    if (number < 1) throw core::BoardError(63);
    if (int error = file_.WriteAt(Offset(number), record, kSize); error != 0) {
      throw core::BoardError(error);
    }
    WriteStep();
  }
  // Keeps the first `records` records and drops the rest.
  void Truncate(int records) {
    if (int error = file_.Truncate(Offset(records + 1)); error != 0) throw core::BoardError(error);
  }
  void Sync() {
    if (int error = file_.Sync(); error != 0) throw core::BoardError(error);
  }
  void Close() { file_.Close(); }

  // The exclusive lock of record `number`, for a rewrite: readers and
  // writers of other records, and appenders, go on meanwhile.
  platform::FileLock LockRecord(platform::Clock& clock, int number) {
    return HoldLock(clock, [&](platform::FileLock& lock) {
      return file_.TryLock(platform::LockKind::kExclusive, platform::RecordRange(number, kSize),
                           lock);
    });
  }
  // The append lock: the end of the file on, exclusively, so one line at a
  // time adds records. `count` gets the records as the file holds them once
  // the lock is held.
  platform::FileLock LockAppend(platform::Clock& clock, int& count) {
    std::int64_t length = 0;
    platform::FileLock held = HoldLock(
        clock, [&](platform::FileLock& lock) { return file_.TryLockAppend(lock, &length); });
    count = CountOf(length);
    return held;
  }
  // A shared lock on the end of the file: while it is held no append is
  // under way, so `count` (read once it is held) counts only whole records
  // whose writers are done.
  platform::FileLock LockEndShared(platform::Clock& clock, int& count) {
    platform::FileLock held = HoldLock(clock, [&](platform::FileLock& lock) {
      return file_.TryLock(platform::LockKind::kShared, {file_.Length(), 0}, lock);
    });
    count = this->count();
    return held;
  }

 private:
  static std::int64_t Offset(int number) { return static_cast<std::int64_t>(number - 1) * kSize; }
  static int CountOf(std::int64_t length) {
    return static_cast<int>(std::min<std::int64_t>(length / kSize, 0x7FFFFFFF));
  }

  platform::RecordFile file_;
};

}  // namespace store
