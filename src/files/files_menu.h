// The FILES menu: LIST, the areas, UPLOAD, DOWNLOAD, NEW, FIND and
// STATISTICS on the call's current area.
#pragma once

namespace core {
struct Board;
}

namespace files {

void FilesMenu(core::Board& board);

}  // namespace files
