// The file library as the main line reaches it.
#pragma once

namespace session { struct Board; }

namespace files {

void FilesMenu(session::Board& board);

}  // namespace files
