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
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/run_control.h"
#include "platform/file_system.h"

namespace store {

template <typename Codec>
class RecordLog {
 public:
  using Record = typename Codec::Record;
  static constexpr int kSize = Codec::kSize;

  RecordLog() = default;
  explicit RecordLog(platform::RecordFile file)
      : file_(std::move(file)), count_(static_cast<int>(file_.Length() / kSize)) {}

  // Opens the file at its host path, creating it empty when `create` is set.
  static RecordLog Open(const std::filesystem::path& path, bool create) {
    platform::RecordFile file;
    if (int error = file.Open(path, create); error != 0) throw core::BoardError(error);
    return RecordLog(std::move(file));
  }

  bool is_open() const { return file_.is_open(); }
  // The number of whole records in the file.
  int count() const { return count_; }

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
  // Writes the record after the last one; returns its number.
  int Append(const Record& record) {
    Write(count_ + 1, record);
    return count_;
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
    count_ = std::max(count_, number);
  }
  // Keeps the first `records` records and drops the rest.
  void Truncate(int records) {
    if (int error = file_.Truncate(Offset(records + 1)); error != 0) throw core::BoardError(error);
    count_ = std::min(count_, records);
  }
  void Sync() {
    if (int error = file_.Sync(); error != 0) throw core::BoardError(error);
  }
  void Close() { file_.Close(); }

 private:
  static std::int64_t Offset(int number) { return static_cast<std::int64_t>(number - 1) * kSize; }

  platform::RecordFile file_;
  int count_ = 0;
};

}  // namespace store
