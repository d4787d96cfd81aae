// Reads zip archives from outside through libarchive, writing nothing
// anywhere: one small entry of an upload (its FILE_ID.DIZ), and every entry
// of a mail bundle, in memory. The archive is outside input, so every amount
// read is bounded and any doubt is "none".
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct ArchiveLimits {
  std::size_t entry_bytes = 4096;        // what is taken of the entry, whatever it declares
  int entries = 1000;                    // entry headers looked at before giving up
  std::int64_t archive_bytes = 4 << 20;  // bytes libarchive may read of the archive in all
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

// A mail bundle: every regular file at the archive's top level, in the
// order of its central directory, each taken whole into memory.
struct BundleLimits {
  std::size_t entry_bytes = 32 << 20;        // an entry larger than this is not taken
  int entries = 1000;                        // entry headers looked at in all
  std::int64_t archive_bytes = 512ll << 20;  // bytes libarchive may read of the archive
  std::int64_t total_bytes = 256ll << 20;    // bytes all the entries taken may hold
};

enum class BundleEntry {
  kWhole,    // `bytes` holds the whole entry, its checksum right
  kTooBig,   // over a limit: nothing taken
  kDamaged,  // not a plain regular file at the top level, encrypted, or its data broken
};

enum class BundleRead {
  kRead,     // every entry was handed on
  kNotRead,  // not a zip archive, or its directory is damaged: no entry handed on
  kCut,      // a limit or damage ended the walk after the entries handed on
};

// Hands each entry's name (as the archive spells it: a name from outside)
// and what was taken of it to `each`.
BundleRead ReadBundle(
    const std::filesystem::path& archive, const BundleLimits& limits,
    const std::function<void(std::string_view name, BundleEntry what, std::string bytes)>& each);
BundleRead ReadBundleFromBytes(
    std::string_view archive, const BundleLimits& limits,
    const std::function<void(std::string_view name, BundleEntry what, std::string bytes)>& each);

}  // namespace platform
