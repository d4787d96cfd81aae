// The file library as the main line reaches it.
#pragma once

namespace core { struct Board; }

namespace files {

void FilesMenu(core::Board& board);

}  // namespace files
