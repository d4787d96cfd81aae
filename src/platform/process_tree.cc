#include "platform/process_tree.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace platform {

namespace {

// One process from /proc/PID/stat: "pid (name) state ppid pgrp session tty
// tpgid flags minflt cminflt majflt cmajflt utime stime cutime cstime
// priority nice threads itrealvalue starttime ...". The name may hold blanks
// and parentheses: the fields are counted from the last ')'.
std::optional<ListedProcess> ReadListed(int pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "re"), std::fclose);
  if (!file) return std::nullopt;
  char line[1024];
  const std::size_t size = std::fread(line, 1, sizeof line - 1, file.get());
  line[size] = '\0';
  const char* name_end = nullptr;
  for (const char* p = line; *p != '\0'; ++p) {
    if (*p == ')') name_end = p;
  }
  ListedProcess process;
  process.pid = pid;
  if (name_end == nullptr ||
      std::sscanf(name_end + 1,
                  " %c %d %d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                  &process.state, &process.parent, &process.group, &process.started) != 4) {
    return std::nullopt;
  }
  return process;
}

bool Spared(const std::vector<int>& spared, int pid) {
  return std::find(spared.begin(), spared.end(), pid) != spared.end();
}

}  // namespace

std::vector<ListedProcess> ListProcesses() {
  std::vector<ListedProcess> all;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return all;
  while (const dirent* entry = readdir(proc.get())) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    if (std::optional<ListedProcess> process = ReadListed(std::atoi(entry->d_name))) {
      all.push_back(*process);
    }
  }
  return all;
}

std::vector<ListedProcess> DescendantsOf(const std::vector<ListedProcess>& all, int root,
                                         const std::vector<int>& spared) {
  std::vector<ListedProcess> found;
  std::vector<int> parents = {root};
  while (!parents.empty()) {
    const int parent = parents.back();
    parents.pop_back();
    for (const ListedProcess& process : all) {
      if (process.parent != parent || process.pid == root || Spared(spared, process.pid)) continue;
      found.push_back(process);
      parents.push_back(process.pid);
    }
  }
  return found;
}

std::vector<int> ChildrenOf(const std::vector<ListedProcess>& all, int root) {
  std::vector<int> children;
  for (const ListedProcess& process : all) {
    if (process.parent == root) children.push_back(process.pid);
  }
  return children;
}

bool SignalListed(const ListedProcess& process, int signal_number) {
  // A descriptor of the process holds on to it: once it is open and the
  // process behind the pid is still the one listed, the signal can reach
  // nobody else.
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, process.pid, 0));
  const std::optional<ListedProcess> now = ReadListed(process.pid);
  const bool same = now && now->started == process.started;
  bool sent = false;
  if (handle >= 0) {
    sent = same && syscall(SYS_pidfd_send_signal, handle, signal_number, nullptr, 0) == 0;
    close(handle);
  } else if (errno == ENOSYS) {
    sent = same && kill(process.pid, signal_number) == 0;
  }
  return sent;
}

bool BecomeSubreaper() { return prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0; }

}  // namespace platform
