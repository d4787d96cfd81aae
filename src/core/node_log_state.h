// What the NODE.LOG writer keeps for the run: the optional in-memory buffer,
// the lines held back while a flush runs, and lines NODE.LOG refused.
#pragma once

#include <string>
#include <vector>

namespace core {

struct NodeLogState {
  // The file the lines go to: "node.log" in the board directory, or the
  // NODE.LOG in a line's own folder ("line2\node.log") on a board of several
  // lines; its full files are put aside as NODE.nnn beside it.
  std::string file_name = "node.log";
  int capacity =
      0;  // NODE_LOG_BUFFER lines (set by LoadSystemSettings); 0 writes every line at once
  int kept_capacity = 0;             // the capacity set aside while a flush writes
  std::vector<std::string> pending;  // finished lines (stamps applied), in order
  bool flushing = false;
  // Lines handed in while a flush runs (stamps applied), stored right after
  // it; a flush request among them is kept as "~f" or "~fr".
  std::vector<std::string> deferred;
  int dot_counter = 0;  // progress dots, shared with group scrolling
  bool full = false;    // the file reached its last record (see logs/node_log.h)

  // Lines NODE.LOG could not take (disk full, write-protected, full with no
  // NODE.nnn name free): stored ahead of the next line that is written.
  std::vector<std::string> unwritten;
  int write_error = 0;       // why the last write failed, 0 after a good one
  bool error_shown = false;  // that failure has been reported once
};

}  // namespace core
