// Reads one small entry out of a zip archive that a caller sent (the upload's
// FILE_ID.DIZ), through libarchive, writing nothing anywhere: the archive is
// outside input, so every amount read is bounded and any doubt is "none".
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct ArchiveLimits {
  std::size_t entry_bytes = 4096;          // what is taken of the entry, whatever it declares
  int entries = 1000;                      // entry headers looked at before giving up
  std::int64_t archive_bytes = 4 << 20;    // bytes libarchive may read of the archive in all
};

// The first `limits.entry_bytes` bytes of the regular file named `name`
// (compared without regard to case) at the archive's top level: no entry in
// a folder, no "../", no link. Nothing (nullopt) when the file is not a zip
// archive, holds no such entry or holds it encrypted or empty, when an entry
// ends before the size its header declares, when a limit is reached, and on
// any error of the file or of libarchive.
std::optional<std::string> ReadTopLevelEntry(const std::filesystem::path& archive,
                                             std::string_view name,
                                             const ArchiveLimits& limits = {});
// The same over an archive held in memory (the fuzz target, tests).
std::optional<std::string> ReadTopLevelEntryFromBytes(std::string_view archive,
                                                      std::string_view name,
                                                      const ArchiveLimits& limits = {});

}  // namespace platform
