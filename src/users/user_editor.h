// The SysOp's USERS editor: USER.LOG record by record, with the levels,
// delete and undelete, GO, LIST and the MASS operations. The shown record is
// the editor's own copy: the caller's record stays as it was, and is read
// back from the file when the editor is left (a pass may have changed it).
#pragma once

#include "io/reply.h"
#include "users/user_file.h"

namespace core {
struct Board;
}

namespace users {

void UsersEditor(core::Board& board);

// The LIST prompt and listing on the open USER.LOG, optionally of one level
// chosen in the LEVELS selection. Pages with the caller's screen length.
void ListUsers(core::Board& board, const UserLog& log);

// A number typed at GO or LIST: the record of that number, or for a letter
// or a name the first record of its block in INDEX.LOG; outside the file, 1.
int UserNumberFor(core::Board& board, const io::Reply& reply, int record_count);

}  // namespace users
