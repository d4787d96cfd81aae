#include "platform/file_system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace platform {

int BoardErrorFromErrno(int error_number) {
  switch (error_number) {
    case 0:
      return 0;
    case ENOENT:
      return 53;  // File not found
    case ENOTDIR:
      return 76;  // Path not found
    case EISDIR:
      return 75;  // Path/File access error
    case EACCES:
    case EPERM:
    case EROFS:
      return 75;
    case EWOULDBLOCK:
      return 70;  // Permission denied (a lock is held)
    case ENOSPC:
    case EDQUOT:
      return 61;  // Disk full
    case EEXIST:
      return 58;  // File already exists
    case ENAMETOOLONG:
    case EINVAL:
      return 64;  // Bad file name
    case EMFILE:
    case ENFILE:
      return 67;  // Too many files
    case EXDEV:
      return 74;  // Rename across disks
    case ENXIO:
    case ENODEV:
      return 68;  // Device unavailable
    case ETIMEDOUT:
      return 24;  // Device timeout
    default:
      return 57;  // Device I/O error
  }
}

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// The entry of `directory` that matches `part` regardless of case; the part
// itself when the directory holds it exactly or holds no match.
std::string MatchEntry(const std::filesystem::path& directory, const std::string& part) {
  struct stat exact {};
  if (::lstat((directory / part).c_str(), &exact) == 0) return part;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return part;
  std::string found = part;
  while (dirent* entry = ::readdir(dir)) {
    if (EqualsIgnoringCase(entry->d_name, part)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

FileSystem::FileSystem(std::filesystem::path board_dir, std::filesystem::path drive_root)
    : board_dir_(std::move(board_dir)), drive_root_(std::move(drive_root)) {}

std::optional<std::filesystem::path> FileSystem::Resolve(std::string_view name) const {
  std::string text(name);
  if (text.find('\0') != std::string::npos) return std::nullopt;
  std::filesystem::path path = board_dir_;
  std::size_t start = 0;
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    path = drive_root_;
    start = 2;
  }
  if (start < text.size() && (text[start] == '\\' || text[start] == '/')) {
    path = drive_root_;  // "\\NAME" names the root of the current drive
  }
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = start; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\\' || text[i] == '/') {
      if (part == "..") return std::nullopt;
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += text[i];
    }
  }
  for (const std::string& p : parts) path /= MatchEntry(path, p);
  return path;
}

int FileSystem::Remove(std::string_view name) const {
  auto path = Resolve(name);
  if (!path) return 64;
  if (::unlink(path->c_str()) != 0) return BoardErrorFromErrno(errno);
  return 0;
}

int FileSystem::Rename(std::string_view from, std::string_view to) const {
  auto source = Resolve(from);
  auto target = Resolve(to);
  if (!source || !target) return 64;
  if (::rename(source->c_str(), target->c_str()) != 0) return BoardErrorFromErrno(errno);
  return 0;
}

int FileSystem::MakeDirectory(std::string_view name) const {
  auto path = Resolve(name);
  if (!path) return 64;
  if (::mkdir(path->c_str(), 0755) != 0) return errno == EEXIST ? 75 : BoardErrorFromErrno(errno);
  return 0;
}

bool FileSystem::Exists(std::string_view name) const {
  auto path = Resolve(name);
  struct stat info {};
  return path && ::stat(path->c_str(), &info) == 0;
}

std::int64_t FileSystem::Length(std::string_view name) const {
  auto path = Resolve(name);
  struct stat info {};
  if (!path || ::stat(path->c_str(), &info) != 0) return -1;
  return info.st_size;
}

std::uint64_t FileSystem::FreeSpace(std::string_view name) const {
  auto path = Resolve(name);
  if (!path) return 0;
  std::filesystem::path directory = *path;
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    directory = directory.parent_path();
  }
  struct statvfs fs {};
  if (::statvfs(directory.empty() ? "." : directory.c_str(), &fs) != 0) return 0;
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

// ---- TextFile -------------------------------------------------------------

TextFile::TextFile(TextFile&& other) noexcept { *this = std::move(other); }

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    lock_ = std::move(other.lock_);
    buffer_ = std::move(other.buffer_);
    position_ = other.position_;
    at_end_ = other.at_end_;
    other.fd_ = -1;
  }
  return *this;
}

int TextFile::Open(const std::filesystem::path& path, Mode mode, bool exclusive) {
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::kInput:
      flags |= O_RDONLY;
      break;
    case Mode::kOutput:
      flags |= O_WRONLY | O_CREAT;
      break;
    case Mode::kAppend:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
  }
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return BoardErrorFromErrno(errno);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return 75;
  }
  FileLock lock;
  if (exclusive && mode != Mode::kInput) {
    if (int error = TryLock(fd, LockKind::kExclusive, kWholeFile, lock); error != 0) {
      ::close(fd);
      return error;
    }
  }
  // Output empties the file only once the lock is ours.
  if (mode == Mode::kOutput && ::ftruncate(fd, 0) != 0) {
    int error = errno;
    lock.Release();
    ::close(fd);
    return BoardErrorFromErrno(error);
  }
  lock_ = std::move(lock);
  fd_ = fd;
  buffer_.clear();
  position_ = 0;
  at_end_ = false;
  return 0;
}

bool TextFile::Fill() {
  if (at_end_ || fd_ < 0) return false;
  char chunk[8192];
  ssize_t n;
  do {
    n = ::read(fd_, chunk, sizeof chunk);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    at_end_ = true;
    return false;
  }
  buffer_.erase(0, position_);
  position_ = 0;
  buffer_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

bool TextFile::ReadLine(std::string& line) {
  line.clear();
  for (;;) {
    std::size_t lf = buffer_.find('\n', position_);
    if (lf != std::string::npos) {
      line.assign(buffer_, position_, lf - position_);
      position_ = lf + 1;
      break;
    }
    if (!Fill()) {
      if (position_ >= buffer_.size()) return false;
      line.assign(buffer_, position_, std::string::npos);
      position_ = buffer_.size();
      break;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A DOS end-of-file mark ends the text.
  if (std::size_t eof = line.find('\x1a'); eof != std::string::npos) {
    line.resize(eof);
    at_end_ = true;
    buffer_.clear();
    position_ = 0;
  }
  return true;
}

int TextFile::Write(std::string_view text) {
  if (fd_ < 0) return 52;  // Bad file name or number
  while (!text.empty()) {
    ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return BoardErrorFromErrno(errno);
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void TextFile::Close() {
  lock_.Release();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  position_ = 0;
  at_end_ = false;
}

// ---- RecordFile -----------------------------------------------------------

RecordFile::RecordFile(RecordFile&& other) noexcept { *this = std::move(other); }

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int RecordFile::Open(const std::filesystem::path& path, bool create) {
  Close();
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
  if (fd < 0) return BoardErrorFromErrno(errno);
  fd_ = fd;
  return 0;
}

std::int64_t RecordFile::Length() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return 0;
  return info.st_size;
}

int RecordFile::ReadAt(std::int64_t offset, void* data, std::size_t n) const {
  if (fd_ < 0) return 52;
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(fd_, bytes + done, n - done, offset + static_cast<std::int64_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return BoardErrorFromErrno(errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  std::memset(bytes + done, 0, n - done);
  return 0;
}

int RecordFile::WriteAt(std::int64_t offset, const void* data, std::size_t n) {
  if (fd_ < 0) return 52;
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::pwrite(fd_, bytes + done, n - done, offset + static_cast<std::int64_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return BoardErrorFromErrno(errno);
    }
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

int RecordFile::Truncate(std::int64_t length) {
  if (fd_ < 0) return 52;
  return ::ftruncate(fd_, length) == 0 ? 0 : BoardErrorFromErrno(errno);
}

int RecordFile::Sync() {
  if (fd_ < 0) return 52;
  return ::fsync(fd_) == 0 ? 0 : BoardErrorFromErrno(errno);
}

void RecordFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int RecordFile::TryLock(LockKind kind, ByteRange range, FileLock& lock) const {
  if (fd_ < 0) return 52;
  return platform::TryLock(fd_, kind, range, lock);
}

int RecordFile::TryLockAppend(FileLock& lock, std::int64_t* length) const {
  if (fd_ < 0) return 52;
  return platform::TryLockAppend(fd_, lock, length);
}

bool RecordFile::StillNamed(const std::filesystem::path& path) const {
  struct stat open_file {
  }, named{};
  if (fd_ < 0 || ::fstat(fd_, &open_file) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

int ReplaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target) {
  if (::rename(replacement.c_str(), target.c_str()) != 0) return BoardErrorFromErrno(errno);
  // Make the rename itself durable.
  std::filesystem::path directory = target.parent_path();
  int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return 0;
}

int LinkFile(const std::filesystem::path& existing, const std::filesystem::path& name) {
  if (::link(existing.c_str(), name.c_str()) != 0) return BoardErrorFromErrno(errno);
  return 0;
}

}  // namespace platform
