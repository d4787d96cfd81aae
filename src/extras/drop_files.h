// The drop files a door program reads to learn who is calling: DOOR.SYS (the
// 52-line form) and DOOR32.SYS, written before the door runs and removed
// after it: in the board directory on line 1, in the line's own folder on the
// others (store/line_files.h), each with the line's number as its node.
#pragma once

#include <string>
#include <vector>

namespace core {
struct Board;
}

namespace extras {

std::vector<std::string> DoorSysLines(core::Board& board);
std::vector<std::string> Door32SysLines(core::Board& board);

// While one lives, door.sys and door32.sys are in the line's folder;
// however the door ends, a dropped call included, they are removed.
class DropFiles {
 public:
  explicit DropFiles(core::Board& board);
  ~DropFiles();
  DropFiles(const DropFiles&) = delete;
  DropFiles& operator=(const DropFiles&) = delete;

 private:
  core::Board& board_;
};

}  // namespace extras
