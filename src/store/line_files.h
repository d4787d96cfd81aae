// The files each line of a board directory has for itself: line 1 keeps
// them in the board directory, as a board of one line always has; line n in
// the board directory's folder LINEn. A line's own are its NODE.LOG (and the
// NODE.nnn put aside), the transfer marker VEKO.TMP and the drop files
// DOOR.SYS and DOOR32.SYS; everything else is shared by every line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace core {
struct Board;
}

namespace store {

// The folder of the line's own files as a board name: "" for line 1,
// "line2\" for line 2.
std::string LineFolder(int line);
// A file of the line's own: "node.log" on line 1, "line2\node.log" on line 2.
std::string LineFile(int line, std::string_view name);
// Makes this run's folder when it has one, and names this line's NODE.LOG
// for the writer; 0 or a board error (the folder could not be made).
int PrepareLineFiles(core::Board& board);
// The host path of this run's folder (the board directory on line 1): what
// the batch files are told in VEKO_LINE_DIR.
std::filesystem::path LineDirectory(core::Board& board);

}  // namespace store
