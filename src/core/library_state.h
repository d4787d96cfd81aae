// The file library's part of the run-wide state: the current area of the
// call and what has been shown once per call.
#pragma once

#include <string>

namespace core {

struct LibraryState {
  // The current area: its display name (up to 50 characters) and its
  // directory, upper-cased and ending in "\"; an empty path means no area is
  // selected. They change only through a successful selection.
  std::string area_name;
  std::string area_path;
  int area_password_failures = 0;  // wrong area passwords in a row
  bool menu_entered = false;       // files.blt shown and area 1 selected
  bool download_shown = false;     // download.blt shown this call
  bool upload_shown = false;       // upload.blt shown this call
};

}  // namespace core
