// The text-file opener with the /SH sharing modes and lock retry, the
// directory probe with VEKO.TMP, the backup rename, and the file helpers.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_system.h"

namespace core { struct Board; }

namespace store {

// mode 'i' input, 'o' output (created or emptied), 'a' append (created if missing).
// Sets board.errors.file_ok: false when the file could not be opened. A missing
// file is silent; a bad name, path or refused access is silent only under the
// error-context code 64 (which then becomes 1) and is reported otherwise.
// Under /SH an output or append open holds an exclusive advisory lock while the
// file is open; a lock held by another program is retried at once, and every
// ninth refusal asks "<NAME> file locked:  try again" (no: file_ok false).
platform::TextFile OpenTextFile(core::Board& board, std::string_view name, char mode);

// Creates path + VEKO.TMP and closes it; false when the path is malformed,
// missing or not writable. The caller deletes the probe file after success.
bool ProbeDirectory(core::Board& board, std::string_view path);
// Deletes base.bak, then renames base.ext to base.bak; a missing source is fine.
void RenameToBackup(core::Board& board, std::string_view base, std::string_view ext);

bool FileExists(core::Board& board, std::string_view name);
// The length in bytes; an empty file is deleted and gives 0.
std::int64_t FileSize(core::Board& board, std::string_view name);
// Free bytes on the drive the path names: its letter when the second
// character is ":", else the board's own directory. Capped at 2^31 - 1, the
// most a 32-bit count of the board holds.
std::uint64_t FreeDiskSpace(core::Board& board, std::string_view path);

}  // namespace store
