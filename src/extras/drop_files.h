// The drop files a door program reads to learn who is calling: DOOR.SYS (the
// 52-line form) and DOOR32.SYS, written in the board directory before the
// door runs and removed after it.
#pragma once

#include <string>
#include <vector>

namespace core { struct Board; }

namespace extras {

std::vector<std::string> DoorSysLines(core::Board& board);
std::vector<std::string> Door32SysLines(core::Board& board);

// While one lives, door.sys and door32.sys are in the board directory;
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
