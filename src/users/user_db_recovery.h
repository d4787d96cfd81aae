// Keeps the user database whole across a crash of the maintenance passes:
// the files a rebuild or sort writes beside USER.LOG and INDEX.LOG, and the
// one recovery step that finishes or undoes an interrupted replacement.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace core {
struct Board;
}

namespace users {

// Board names of the files involved (looked up case-blind).
inline constexpr std::string_view kUserLogName = "user.log";
inline constexpr std::string_view kIndexLogName = "index.log";
inline constexpr std::string_view kUserBakName = "user.bak";
inline constexpr std::string_view kIndexBakName = "index.bak";
// A complete rebuilt index, waiting for its USER.LOG.
inline constexpr std::string_view kIndexNewName = "index.new";
// A complete rebuilt USER.LOG; its presence means the rebuild is committed.
inline constexpr std::string_view kUserNewName = "user.new";
// A USER.LOG being written (rebuild or sort); never complete by its name alone.
inline constexpr std::string_view kUserTmpName = "user.tmp";

// The host path of a board file name; a malformed name is board error 64.
std::filesystem::path UserDbPath(core::Board& board, std::string_view name);

// Brings the user database to a complete state after any interruption:
//   - USER.NEW present (a rebuild committed): finish it. INDEX.LOG, when
//     INDEX.NEW is still there, and then USER.LOG become INDEX.BAK and
//     USER.BAK (as hard links, so USER.LOG never goes missing) and the new
//     files are renamed over them, index first, so USER.NEW is the last to
//     go. Every step may be repeated: while USER.NEW exists USER.LOG is the
//     old file, and while INDEX.NEW exists INDEX.LOG is the old index.
//   - otherwise: the interrupted pass had not finished writing; INDEX.NEW
//     and USER.TMP are dropped and the old files stay as they were.
// OpenUserLog calls it first; the rebuild calls it to put its files in place.
void RecoverUserDatabase(core::Board& board);

// Test hook: called at every point of the maintenance passes and of the
// recovery where a file is written, synced, linked or renamed, so that a
// test can end the process there. Empty by default.
void SetUserDbStepHook(std::function<void()> hook);
void UserDbStep();

}  // namespace users
