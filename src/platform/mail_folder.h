// The mail folders the board shares with its mailer (binkd): the inbound it
// lists and reads packets from, the outbound it places packets in, and the
// folder damaged mail is kept in. Files are written beside their place and
// renamed into it once on disk, so the mailer never sees half a file; a
// name is never followed through a link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The error number of a file that is there already (CreateExclusive).
inline constexpr int kFileExists = 58;

// The names of the regular files in `folder` (no links, no folders), sorted,
// at most `limit` of them; empty when the folder is missing.
std::vector<std::string> ListFolder(const std::filesystem::path& folder, std::size_t limit = 10000);

// A file read a piece at a time (a packet of any size).
class FileReader {
 public:
  FileReader() = default;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader() { Close(); }

  // 0 or a board error; a link, a folder or a device is refused (75).
  int Open(const std::filesystem::path& path);
  // Up to `size` bytes; 0 at the end or on an error (see error()).
  std::size_t Read(unsigned char* out, std::size_t size);
  int error() const { return error_; }
  std::int64_t size() const { return size_; }
  void Close();

 private:
  int fd_ = -1;
  int error_ = 0;
  std::int64_t size_ = 0;
};

// The whole file when it is a regular file of at most `limit` bytes.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit);

// Writes `bytes` to `path`, created or emptied, and forces them to disk.
int WriteSynced(const std::filesystem::path& path, std::string_view bytes);
// Puts `bytes` in place of `path` whole: written beside it, synced, renamed
// over it, and the folder synced. 0 or a board error.
int ReplaceContents(const std::filesystem::path& path, std::string_view bytes);
// Creates `path` holding `bytes` only when nothing has that name: 0, or
// kFileExists, or another board error.
int CreateExclusive(const std::filesystem::path& path, std::string_view bytes);
// Appends `bytes` and forces them to disk.
int AppendSynced(const std::filesystem::path& path, std::string_view bytes);

// Seconds since the file was last changed; nullopt when it is missing.
std::optional<double> FileAge(const std::filesystem::path& path);
bool PathExists(const std::filesystem::path& path);
int RenamePath(const std::filesystem::path& from, const std::filesystem::path& to);
int RemovePath(const std::filesystem::path& path);
// The folder and those above it, as needed.
int MakeFolders(const std::filesystem::path& folder);
// Forces the folder's entries (a rename, a removal) to disk.
int SyncFolder(const std::filesystem::path& folder);

// Moves `from` into `folder` as `name`, or as name.1, name.2, ... when the
// name is taken (nothing there is ever replaced). `placed` gets the name used.
int MoveInto(const std::filesystem::path& from, const std::filesystem::path& folder,
             std::string_view name, std::string* placed = nullptr);

}  // namespace platform
