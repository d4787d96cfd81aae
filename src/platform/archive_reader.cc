#include "platform/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

// Small blocks: the zip reader reads each entry's local header after a
// seek, and a block is what one such read costs against the budget.
constexpr std::size_t kBlock = 1024;

// The archive's bytes, from a file or from memory, handed to libarchive by
// the callbacks below, which count every byte against the budget.
struct Source {
  int fd = -1;
  std::string_view bytes;
  std::int64_t size = 0;
  std::int64_t position = 0;
  std::int64_t budget = 0;
  char block[kBlock];

  // Up to `length` bytes at `offset`; -1 on an error.
  ssize_t ReadAt(std::int64_t offset, std::size_t length) {
    if (fd < 0) {
      if (offset >= static_cast<std::int64_t>(bytes.size())) return 0;
      const std::size_t n = std::min(length, bytes.size() - static_cast<std::size_t>(offset));
      std::memcpy(block, bytes.data() + offset, n);
      return static_cast<ssize_t>(n);
    }
    for (;;) {
      const ssize_t n = pread(fd, block, length, offset);
      if (n >= 0 || errno != EINTR) return n;
    }
  }
};

la_ssize_t Read(struct archive* archive, void* data, const void** buffer) {
  Source& source = *static_cast<Source*>(data);
  *buffer = source.block;
  if (source.budget <= 0) {
    archive_set_error(archive, EFBIG, "read limit reached");
    return ARCHIVE_FATAL;
  }
  const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, source.budget));
  const ssize_t n = source.ReadAt(source.position, want);
  if (n < 0) {
    archive_set_error(archive, errno, "read error");
    return ARCHIVE_FATAL;
  }
  source.position += n;
  source.budget -= n;
  return n;
}

la_int64_t Seek(struct archive*, void* data, la_int64_t offset, int whence) {
  Source& source = *static_cast<Source*>(data);
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = source.position;
  if (whence == SEEK_END) base = source.size;
  if (offset > source.size || offset < -source.size) return ARCHIVE_FATAL;
  const std::int64_t target = base + offset;
  if (target < 0 || target > source.size) return ARCHIVE_FATAL;
  source.position = target;
  return target;
}

la_int64_t Skip(struct archive*, void* data, la_int64_t request) {
  Source& source = *static_cast<Source*>(data);
  const std::int64_t n = std::clamp<std::int64_t>(request, 0, source.size - source.position);
  source.position += n;
  return n;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
         });
}

// Reads the entry's data, at most `limit` bytes; nullopt when the entry ends
// before what its header declares or on an error.
std::optional<std::string> TakeData(struct archive* archive, struct archive_entry* entry,
                                    std::size_t limit) {
  std::size_t want = limit;
  if (archive_entry_size_is_set(entry)) {
    const la_int64_t declared = archive_entry_size(entry);
    if (declared <= 0) return std::nullopt;
    want = static_cast<std::size_t>(std::min<la_int64_t>(declared, static_cast<la_int64_t>(limit)));
  }
  std::string data(want, '\0');
  std::size_t got = 0;
  while (got < want) {
    const la_ssize_t n = archive_read_data(archive, data.data() + got, want - got);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // An entry of unknown size may end early; one that declared its size may not.
  if (got == 0 || (archive_entry_size_is_set(entry) && got < want)) return std::nullopt;
  // Taken whole: its end must come now, where libarchive checks its CRC.
  if (got < limit) {
    char more;
    if (archive_read_data(archive, &more, 1) != 0) return std::nullopt;
  }
  data.resize(got);
  return data;
}

using ArchivePtr = std::unique_ptr<struct archive, int (*)(struct archive*)>;

// Zip through its central directory only: entries are found by their
// offsets, so passing over one never inflates it (the streaming reader
// would have to decompress a zip bomb to find the entry after it).
ArchivePtr OpenZip(Source& source, std::int64_t budget) {
  source.budget = budget;
  ArchivePtr archive(archive_read_new(), archive_read_free);
  if (!archive) return archive;
  struct archive* a = archive.get();
  if (archive_read_support_format_zip_seekable(a) != ARCHIVE_OK ||
      archive_read_set_read_callback(a, Read) != ARCHIVE_OK ||
      archive_read_set_seek_callback(a, Seek) != ARCHIVE_OK ||
      archive_read_set_skip_callback(a, Skip) != ARCHIVE_OK ||
      archive_read_set_callback_data(a, &source) != ARCHIVE_OK ||
      archive_read_open1(a) != ARCHIVE_OK) {
    archive.reset();
  }
  return archive;
}

std::optional<std::string> ReadFrom(Source& source, std::string_view name,
                                    const ArchiveLimits& limits) {
  const ArchivePtr archive = OpenZip(source, limits.archive_bytes);
  if (!archive) return std::nullopt;
  struct archive* a = archive.get();
  struct archive_entry* entry = nullptr;
  for (int looked = 0; looked < limits.entries; ++looked) {
    const int status = archive_read_next_header(a, &entry);
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return std::nullopt;  // also the end
    const char* path = archive_entry_pathname(entry);
    if (path == nullptr || !SameNameIgnoringCase(path, name)) continue;
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_is_encrypted(entry)) {
      return std::nullopt;
    }
    return TakeData(a, entry, limits.entry_bytes);
  }
  return std::nullopt;
}

// An entry's whole data, when it holds at most `limit` bytes and its
// checksum is right.
BundleEntry TakeWhole(struct archive* archive, struct archive_entry* entry, std::size_t limit,
                      std::string& data) {
  if (archive_entry_size_is_set(entry) &&
      archive_entry_size(entry) > static_cast<la_int64_t>(limit)) {
    return BundleEntry::kTooBig;
  }
  char block[16384];
  for (;;) {
    const la_ssize_t n = archive_read_data(archive, block, sizeof block);
    if (n < 0) return BundleEntry::kDamaged;
    if (n == 0) break;
    if (data.size() + static_cast<std::size_t>(n) > limit) {
      data.clear();
      return BundleEntry::kTooBig;
    }
    data.append(block, static_cast<std::size_t>(n));
  }
  if (archive_entry_size_is_set(entry) &&
      static_cast<la_int64_t>(data.size()) != archive_entry_size(entry)) {
    return BundleEntry::kDamaged;
  }
  return BundleEntry::kWhole;
}

BundleRead ReadEvery(Source& source, const BundleLimits& limits,
                     const std::function<void(std::string_view, BundleEntry, std::string)>& each) {
  const ArchivePtr archive = OpenZip(source, limits.archive_bytes);
  if (!archive) return BundleRead::kNotRead;
  struct archive* a = archive.get();
  std::int64_t taken = 0;
  for (int looked = 0; looked < limits.entries; ++looked) {
    struct archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) return BundleRead::kRead;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return BundleRead::kCut;
    const char* path = archive_entry_pathname(entry);
    const std::string name = path == nullptr ? std::string() : std::string(path);
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_is_encrypted(entry) ||
        name.empty() || name.find('/') != std::string::npos) {
      each(name, BundleEntry::kDamaged, {});
      continue;
    }
    const std::size_t room = static_cast<std::size_t>(std::clamp<std::int64_t>(
        limits.total_bytes - taken, 0, static_cast<std::int64_t>(limits.entry_bytes)));
    std::string data;
    const BundleEntry what = TakeWhole(a, entry, room, data);
    taken += static_cast<std::int64_t>(data.size());
    each(name, what, what == BundleEntry::kWhole ? std::move(data) : std::string());
    if (source.budget <= 0) return BundleRead::kCut;
  }
  return BundleRead::kCut;
}

}  // namespace

BundleRead ReadBundle(const std::filesystem::path& archive, const BundleLimits& limits,
                      const std::function<void(std::string_view, BundleEntry, std::string)>& each) {
  const int fd = open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return BundleRead::kNotRead;
  struct stat status {};
  BundleRead read = BundleRead::kNotRead;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    auto source = std::make_unique<Source>();
    source->fd = fd;
    source->size = status.st_size;
    read = ReadEvery(*source, limits, each);
  }
  close(fd);
  return read;
}

BundleRead ReadBundleFromBytes(
    std::string_view archive, const BundleLimits& limits,
    const std::function<void(std::string_view, BundleEntry, std::string)>& each) {
  auto source = std::make_unique<Source>();
  source->bytes = archive;
  source->size = static_cast<std::int64_t>(archive.size());
  return ReadEvery(*source, limits, each);
}

std::optional<std::string> ReadTopLevelEntry(const std::filesystem::path& archive,
                                             std::string_view name, const ArchiveLimits& limits) {
  // Non-blocking and no link followed: a name that is a FIFO or a link is
  // no upload to look into.
  const int fd = open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::optional<std::string> found;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    auto source = std::make_unique<Source>();
    source->fd = fd;
    source->size = status.st_size;
    found = ReadFrom(*source, name, limits);
  }
  close(fd);
  return found;
}

std::optional<std::string> ReadTopLevelEntryFromBytes(std::string_view archive,
                                                      std::string_view name,
                                                      const ArchiveLimits& limits) {
  auto source = std::make_unique<Source>();
  source->bytes = archive;
  source->size = static_cast<std::int64_t>(archive.size());
  return ReadFrom(*source, name, limits);
}

}  // namespace platform
