// This run's line of the board directory: its number, and what it keeps open
// for the run of ONLINE.LOG, where each line says who is on it (the file and
// its records: store/who_is_on.h).
#pragma once

#include <string>

#include "platform/file_lock.h"
#include "platform/file_system.h"

namespace core {

struct LineState {
  int number = 1;        // /LI:n
  bool several = false;  // the board runs more than one line (LINES= above 1, or /LI:n above 1)
  // ONLINE.LOG, open for the whole run on a board of several lines, and the
  // lock on this line's record that tells the other lines this run lives.
  platform::RecordFile roster;
  platform::FileLock alive;
  std::string doing;     // what this line's record says the caller does
  bool claimed = false;  // the record names the caller logged on (since the times below)
  std::string since_date, since_time;
};

}  // namespace core
