// Text files that the lines of one board directory add to at once (the
// mail-waiting notices, an area's FILES.LST): an append under the file's
// append lock, and the removal of a file whose reader has seen all of it.
//
// The file stays a plain text file of CR LF lines. Under /SH an append takes
// the lock from the end of the file on, reads the length once it holds it
// and writes there in one write; a removal takes the whole file and deletes
// it only while it holds no more than its reader saw. An appender that
// waited on a file deleted or replaced meanwhile opens it again, so that no
// text goes into a file that is no longer there. A lock another line keeps
// is retried as the text-file opener retries its own (text_file.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "store/text_file.h"

namespace store {

// Appends `text` to the board file `name`, creating the file when missing;
// `when_new` goes first when the file is found empty under the lock (a
// listing's header). 0, or what the opener reports: 53 the directory is
// missing, 64 a name the host cannot use, 70 a lock retry given up.
int AppendShared(const TextFiles& files, std::string_view name, std::string_view text,
                 std::string_view when_new = {});

// Deletes the board file `name` when its length is still `length` (what its
// reader was shown), under /SH with a lock on the whole of it. True when it
// was deleted; a file that has grown meanwhile, is missing or is kept locked
// past a round of the retry stays as it is.
bool RemoveIfUnchanged(const TextFiles& files, std::string_view name, std::int64_t length);

}  // namespace store
