// Board file names on the host. Inside the board names are DOS style
// ("waiting\AB12CD34.wtg", "C:\FILES\"); here "\" becomes "/", each part is
// looked up without regard to case (an existing file of any case is used, a
// new one is created as the board spelled it), and a drive letter names the
// drive root. A name with a ".." part is malformed: it could leave the
// directory the board meant.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_lock.h"

namespace platform {

// Board error numbers for host failures; the one place errno is mapped:
// ENOENT 53, ENOTDIR 76, EACCES/EPERM 75, EWOULDBLOCK 70, ENOSPC 61, EIO 57, ...
int BoardErrorFromErrno(int error_number);

class FileSystem {
 public:
  explicit FileSystem(std::filesystem::path board_dir, std::filesystem::path drive_root = "/");

  const std::filesystem::path& board_dir() const { return board_dir_; }

  // The host path for a board name, or nullopt when the name is malformed.
  std::optional<std::filesystem::path> Resolve(std::string_view name) const;

  // Each returns 0 or a board error number.
  int Remove(std::string_view name) const;
  int Rename(std::string_view from, std::string_view to) const;
  int MakeDirectory(std::string_view name) const;
  bool Exists(std::string_view name) const;
  // Length in bytes, or -1 when the file does not exist.
  std::int64_t Length(std::string_view name) const;
  // Free bytes on the file system that holds the name's directory.
  std::uint64_t FreeSpace(std::string_view name) const;

 private:
  std::filesystem::path board_dir_;
  std::filesystem::path drive_root_;
};

// A text file of CR LF lines (LF alone is read too).
class TextFile {
 public:
  enum class Mode { kInput, kOutput, kAppend };

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&& other) noexcept;
  ~TextFile() { Close(); }

  // 0 or a board error. With `exclusive`, output and append opens take an
  // exclusive lock of the whole file (file_lock.h), held until the file is
  // closed; while another open file holds one the open is refused with 70
  // and an output file is not emptied.
  int Open(const std::filesystem::path& path, Mode mode, bool exclusive);
  bool is_open() const { return fd_ >= 0; }
  // The next line without its CR LF; false at the end of the file.
  bool ReadLine(std::string& line);
  // 0 or a board error.
  int Write(std::string_view text);
  int WriteLine(std::string_view text) { return Write(std::string(text) + "\r\n"); }
  void Close();

 private:
  bool Fill();
  int fd_ = -1;
  FileLock lock_;
  std::string buffer_;
  std::size_t position_ = 0;
  bool at_end_ = false;
};

// A file of fixed-length records addressed by byte offset; one positioned
// read or write per record.
class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  ~RecordFile() { Close(); }

  // Opens for reading and writing, creating the file when `create` is set.
  int Open(const std::filesystem::path& path, bool create);
  bool is_open() const { return fd_ >= 0; }
  // For the locks of platform/file_lock.h; -1 when closed.
  int descriptor() const { return fd_; }
  std::int64_t Length() const;
  // Reads n bytes at offset; bytes past the end read as zero. 0 or a board error.
  int ReadAt(std::int64_t offset, void* data, std::size_t n) const;
  int WriteAt(std::int64_t offset, const void* data, std::size_t n);
  int Truncate(std::int64_t length);
  // Forces the data to disk (before a rename puts a rebuilt file in place).
  int Sync();
  void Close();

  // The locks of file_lock.h on this open file; the file stays open while
  // one is held (closing it gives the lock up).
  int TryLock(LockKind kind, ByteRange range, FileLock& lock) const;
  int TryLockAppend(FileLock& lock, std::int64_t* length = nullptr) const;
  // Whether `path` still names this open file: false once another line has
  // renamed it away or deleted it (an open file outlives its name).
  bool StillNamed(const std::filesystem::path& path) const;

 private:
  int fd_ = -1;
};

// Puts `replacement` in place of `target` in one rename; `target` need not exist.
int ReplaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target);

// Gives the file `existing` the second name `name` (a hard link): 0, 58 when
// `name` exists already (it is never replaced), else a board error (a file
// system without links among them).
int LinkFile(const std::filesystem::path& existing, const std::filesystem::path& name);

}  // namespace platform
