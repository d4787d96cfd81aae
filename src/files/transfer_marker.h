// VEKO.TMP, the marker file. The board lays it among the line's own files
// (store/line_files.h) right before FTX.BAT runs; FTX.BAT deletes it when the
// transfer fails or is cancelled; the board reads the transfer as done when
// it is still there. Laying it in an area's directory is how a selection
// proves the directory can be written, and the selection takes it away
// again.
#pragma once

#include <string_view>

namespace platform {
class FileSystem;
}

namespace files {

// Lays the marker, an empty file, in `directory` ("" is the board
// directory; else it ends in "\"); false when the directory is missing, not
// writable or the path is malformed. Any other failure is a board error.
bool LayMarker(const platform::FileSystem& files, std::string_view directory);
bool MarkerLeft(const platform::FileSystem& files, std::string_view directory);
void ClearMarker(const platform::FileSystem& files, std::string_view directory);

}  // namespace files
