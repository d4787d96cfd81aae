// The processes a program on the caller's line left behind, wherever they
// went (a child that called setsid() leaves its session and group): the
// board's descendants as /proc shows them, and signals that reach the very
// process that was listed, never one that has taken its pid since.
#pragma once

#include <vector>

namespace platform {

struct ListedProcess {
  int pid = 0;
  int parent = 0;
  int group = 0;
  char state = 0;                  // 'Z' for a zombie
  unsigned long long started = 0;  // clock ticks after boot: with the pid, who it is
  bool living() const { return state != 'Z' && state != 'X'; }
};

// Every process of the machine, from /proc (a process gone meanwhile is
// left out).
std::vector<ListedProcess> ListProcesses();

// The processes in `all` that descend from `root` (its children, theirs,
// ...), leaving out the branches that start at a pid in `spared`.
std::vector<ListedProcess> DescendantsOf(const std::vector<ListedProcess>& all, int root,
                                         const std::vector<int>& spared = {});

// The pids of `root`'s children in `all`.
std::vector<int> ChildrenOf(const std::vector<ListedProcess>& all, int root);

// Sends the signal to the process as listed; false when it is gone (or its
// pid belongs to another process by now).
bool SignalListed(const ListedProcess& process, int signal_number);

// Makes this process the reaper of the orphans among its descendants: a
// process whose parent ends is then handed to the board, not to init, so
// that it stays in the board's tree (PR_SET_CHILD_SUBREAPER). False where
// the kernel has no such thing.
bool BecomeSubreaper();

}  // namespace platform
