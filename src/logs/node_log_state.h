// What the NODE.LOG writer keeps for the run: the optional in-memory buffer.
#pragma once

#include <string>
#include <vector>

namespace logs {

struct NodeLogState {
  int capacity = 0;       // NODE_LOG_BUFFER lines; 0 writes every line at once
  int kept_capacity = 0;  // the capacity set aside while a flush writes
  std::vector<std::string> pending;   // finished lines (stamps applied), in order
  bool flushing = false;
  std::vector<std::string> deferred;  // lines handed in by event handlers during a flush
  int dot_counter = 0;                // progress dots, shared with group scrolling
  bool full = false;                  // the file reached its last record (see node_log.cc)
};

}  // namespace logs
