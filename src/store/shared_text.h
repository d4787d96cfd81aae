// Text files that the lines of one board directory add to at once (the
// mail-waiting notices, an area's FILES.LST): an append under the file's
// append lock, and the removal of a file whose reader has seen all of it.
//
// The file stays a plain text file of CR LF lines. An append takes the lock
// from the end of the file on, reads the length once it holds it and writes
// there; a removal takes the whole file and deletes it only while it holds
// no more than its reader saw. An appender that waited on a file deleted or
// replaced meanwhile opens it again, so that no text goes into a file that
// is no longer there.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace store {

// Appends `text` to the board file `name`, creating the file when missing;
// `when_new` goes first when the file is found empty under the lock (a
// listing's header). 0, or the board error (53: the directory is missing;
// 64: a name the host cannot use). A lock held past the retry's bound is 70.
int AppendShared(platform::FileSystem& files, platform::Clock& clock, std::string_view name,
                 std::string_view text, std::string_view when_new = {});

// Deletes the board file `name` when its length is still `length` (what its
// reader was shown), under a lock on the whole of it. True when it was
// deleted; a file that has grown meanwhile, or is missing, stays as it is.
bool RemoveIfUnchanged(platform::FileSystem& files, platform::Clock& clock, std::string_view name,
                       std::int64_t length);

}  // namespace store
