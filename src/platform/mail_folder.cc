#include "platform/mail_folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file_system.h"

namespace platform {

namespace {

int Fail() { return BoardErrorFromErrno(errno); }

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int WriteAndSync(int fd, std::string_view bytes) {
  int error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = Fail();
  if (::close(fd) != 0 && error == 0) error = Fail();
  return error;
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace

std::vector<std::string> ListFolder(const std::filesystem::path& folder, std::size_t limit) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (names.size() < limit) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      names.push_back(name);
    }
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

int FileReader::Open(const std::filesystem::path& path) {
  Close();
  error_ = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ELOOP ? 75 : Fail();
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return 75;
  }
  fd_ = fd;
  size_ = info.st_size;
  return 0;
}

std::size_t FileReader::Read(unsigned char* out, std::size_t size) {
  if (fd_ < 0) return 0;
  for (;;) {
    const ssize_t n = ::read(fd_, out, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    error_ = Fail();
    return 0;
  }
}

void FileReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
  FileReader reader;
  if (reader.Open(path) != 0 || reader.size() > static_cast<std::int64_t>(limit)) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(reader.size()) + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    const std::size_t n =
        reader.Read(reinterpret_cast<unsigned char*>(bytes.data()) + got, bytes.size() - got);
    if (n == 0) break;
    got += n;
    if (got > limit) return std::nullopt;  // it grew meanwhile
    if (got == bytes.size()) bytes.resize(bytes.size() * 2);
  }
  if (reader.error() != 0) return std::nullopt;
  bytes.resize(got);
  return bytes;
}

int WriteSynced(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Fail();
  return WriteAndSync(fd, bytes);
}

int ReplaceContents(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path beside = path;
  beside += ".new";
  if (int error = WriteSynced(beside, bytes); error != 0) return error;
  if (::rename(beside.c_str(), path.c_str()) != 0) {
    const int error = Fail();
    ::unlink(beside.c_str());
    return error;
  }
  return SyncFolder(FolderOf(path));
}

int CreateExclusive(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno == EEXIST ? kFileExists : Fail();
  return WriteAndSync(fd, bytes);
}

int AppendSynced(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Fail();
  return WriteAndSync(fd, bytes);
}

std::optional<double> FileAge(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec - info.st_mtim.tv_sec) +
         static_cast<double>(now.tv_nsec - info.st_mtim.tv_nsec) / 1e9;
}

bool PathExists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

int RenamePath(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : Fail();
}

int RemovePath(const std::filesystem::path& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : Fail();
}

int MakeFolders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return BoardErrorFromErrno(error.value());
  return 0;
}

int SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail();
  const int error = ::fsync(fd) == 0 ? 0 : Fail();
  ::close(fd);
  return error;
}

int MoveInto(const std::filesystem::path& from, const std::filesystem::path& folder,
             std::string_view name, std::string* placed) {
  if (int error = MakeFolders(folder); error != 0) return error;
  for (int n = 0; n < 1000; ++n) {
    const std::string candidate =
        n == 0 ? std::string(name) : std::string(name) + "." + std::to_string(n);
    const std::filesystem::path target = folder / candidate;
    // Never over a file that is there: a kept packet is never lost to the next.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      if (placed != nullptr) *placed = candidate;
      return SyncFolder(folder);
    }
    if (errno != EEXIST) return Fail();
  }
  return kFileExists;
}

}  // namespace platform
