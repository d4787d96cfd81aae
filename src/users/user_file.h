// USER.LOG, the file of 200-byte user records (layout in user_record.h):
// opening it for one operation, reading and writing records, saving the
// current caller's record, the log-in search and the status tags.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "store/record_log.h"
#include "users/user_index.h"
#include "users/user_record.h"

namespace core { struct Board; }

namespace users {

// USER.LOG or USER.BAK, open for one operation and closed when it goes.
// Errors reading or writing throw core::BoardError.
using UserLog = store::RecordLog<UserRecordCodec>;

// Opens USER.LOG, creating it empty when it is missing, after finishing or
// undoing an interrupted rebuild or sort (RecoverUserDatabase; on a board of
// several lines only while the board-wide lock is held exclusively).
UserLog OpenUserLog(core::Board& board);
// Opens USER.BAK the same way.
UserLog OpenUserBak(core::Board& board);

// Writes the current user record to its record number (nothing while the
// caller is not in USER.LOG). With `moved` (the initial of the first name
// changed) the old slot gets the record marked deleted and the record lives
// on appended at the end, which becomes the current record number.
void SaveCurrentUser(core::Board& board, bool moved);
void SaveCurrentUser(core::Board& board, UserLog& log, bool moved);

struct FoundUser {
  int number = 0;                // 0: not found
  // The record holds a plain password, or one with a salt other than the
  // name's: the log-on stores it again, hashed with name_hash's salt.
  bool needs_rehash = false;
  core::UserRecord record;
  // The first hashed password among the records of the name (empty when
  // none): a new account of the name takes its salt (password_hash.h).
  std::string name_hash;
};

// The search itself: the names compared case-blind, the password verified
// for the records whose names match (one digest per salt, and one spent when
// none was computed), all before the steps that `before_each` sees; deleted
// records never match. `before_each` runs before each step and stops the
// search, unsuccessful, by returning false.
// A record without a password (a board's first SysOp can be shipped so) is
// matched by its names alone `at_console`, and never from the line: the
// password typed then becomes his, as an older plain one is rehashed.
FoundUser SearchUserLog(const UserLog& log, const UserIndex& index, std::string_view first,
                        std::string_view last, std::string_view password,
                        const std::function<bool()>& before_each, bool at_console = false);

enum class SearchDisplay { kShown, kQuiet };

// The log-in search: "Checking n users..." with a dot per record examined
// (ESC stops it), then the found record as the current user record and its
// number, or the unknown caller and 0. kQuiet shows nothing and polls no key.
// A found record with a plain password (or none) reports needs_rehash: the
// log-on then stores the typed password hashed.
FoundUser FindUser(core::Board& board, std::string_view first, std::string_view last,
                   std::string_view password, SearchDisplay display = SearchDisplay::kShown);

// " (Deleted)", " (Locked out)" and the level tag of the record, then the line end.
void ShowUserTags(core::Board& board, const core::UserRecord& record);

}  // namespace users
