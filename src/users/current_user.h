// The call's user and USER.LOG opened for the board: the database made whole
// before each open, the log-in search with its dots on the screen, the
// caller's record saved, and the status tags of a record.
#pragma once

#include <string_view>

#include "users/user_file.h"

namespace core {
struct Board;
}

namespace users {

// Opens USER.LOG, creating it empty when it is missing, after finishing or
// undoing an interrupted rebuild or sort (RecoverUserDatabase) when the run
// is alone on the board (core::Board::AloneOnBoard): the one place the lines' opens of
// the user database recover it. With other lines about, what such a pass
// left stays for the maintenance, which recovers first.
UserFile OpenUserFile(core::Board& board);
// The same, as bare records (the SysOp's tools and the maintenance).
UserLog OpenUserLog(core::Board& board);
// Opens USER.BAK, creating it empty when it is missing.
UserLog OpenUserBak(core::Board& board);

// `record`, as read from or written to record `number`, becomes the call's.
void TakeCurrentUser(core::Board& board, int number, const core::UserRecord& record);

// Writes the fields of the current user record that the call changed to its
// record (nothing while the caller is not in USER.LOG), and takes what the
// file then holds. With `moved` (the initial of the first name changed) the
// record lives on appended at the end, which becomes the current record
// number, and the old slot is marked deleted.
void SaveCurrentUser(core::Board& board, bool moved);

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
