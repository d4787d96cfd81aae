#include "platform/process_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/child_process.h"
#include "platform/clock.h"

namespace platform {

namespace {

constexpr int kTurnMs = 100;
// After SIGKILL, how long the group's last processes may take to go.
constexpr double kKilledGraceSeconds = 2;

// The signals a program on the caller's line expects to act as on a fresh
// terminal, also when the board itself was started with them ignored
// (nohup, a background start).
const std::vector<int> kLineSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

ChildStart StartOf(const ChildLaunch& launch) {
  ChildStart start;
  start.program = launch.program;
  start.arguments = launch.args;
  start.directory = launch.directory.string();
  start.environment = launch.environment;
  return start;
}

// Whether the child has ended, without reaping it: while it is a zombie its
// pid, and so the id of its process group, cannot go to another process, so
// that the group can still be signalled without hitting a stranger.
bool HasEnded(int pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno == ECHILD;  // reaped by somebody else: SIGCHLD ignored
  }
  return info.si_pid == pid;
}

// The child's exit status; -1 when it cannot be had (reaped elsewhere).
int Reap(int pid) {
  int status = 0;
  pid_t got;
  while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return got == pid ? ExitStatusOf(status) : -1;
}

// Whether a process of the group still lives (a zombie does not).
bool GroupLives(int group) {
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return false;
  while (const dirent* entry = readdir(proc.get())) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string path = std::string("/proc/") + entry->d_name + "/stat";
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "re"), std::fclose);
    if (!file) continue;  // gone meanwhile
    char line[1024];
    const std::size_t size = std::fread(line, 1, sizeof line - 1, file.get());
    line[size] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
    const char* name_end = nullptr;
    for (const char* p = line; *p != '\0'; ++p) {
      if (*p == ')') name_end = p;
    }
    char state = 0;
    int parent = 0, process_group = 0;
    if (name_end == nullptr || std::sscanf(name_end + 1, " %c %d %d", &state, &parent, &process_group) != 3) {
      continue;
    }
    if (process_group == group && state != 'Z' && state != 'X') return true;
  }
  return false;
}

// A descriptor that becomes readable when the child ends; -1 where the kernel
// has none (the watch then just takes turns of kTurnMs).
int ExitDescriptor(int pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// The two ends of a transfer's channel: a socket pair, the board's end
// non-blocking, both close-on-exec.
bool OpenChannel(int* board_end, int* child_end, std::string* error) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    if (error) *error = std::string("no socket pair: ") + std::strerror(errno);
    return false;
  }
  fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  *board_end = ends[0];
  *child_end = ends[1];
  return true;
}

bool Ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

bool PosixProcessRunner::Run(const ChildLaunch& launch, Port* line, ChildOutcome* outcome,
                             std::string* error) {
  *outcome = {};
  std::unique_ptr<LineLoan> loan = line != nullptr ? line->LendToChild(launch.binary) : nullptr;
  if (!loan) return RunLocal(launch, outcome, error);
  if (!loan->Carrier()) {
    outcome->carrier_lost = true;
    return true;
  }
  return RunOnLine(launch, *loan, outcome, error);
}

bool PosixProcessRunner::RunLocal(const ChildLaunch& launch, ChildOutcome* outcome, std::string* error) {
  ChildStart start = StartOf(launch);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction interrupt {}, quit {};
  sigaction(SIGINT, &ignore, &interrupt);
  sigaction(SIGQUIT, &ignore, &quit);
  // The child gets them as the board had them before.
  if (!Ignored(interrupt)) start.default_signals.push_back(SIGINT);
  if (!Ignored(quit)) start.default_signals.push_back(SIGQUIT);
  const int pid = StartChild(start, error);
  if (pid > 0) outcome->exit_status = Reap(pid);
  sigaction(SIGINT, &interrupt, nullptr);
  sigaction(SIGQUIT, &quit, nullptr);
  return pid > 0;
}

bool PosixProcessRunner::RunOnLine(const ChildLaunch& launch, LineLoan& loan, ChildOutcome* outcome,
                                   std::string* error) {
  ChildStart start = StartOf(launch);
  start.session = ChildSession::kOwn;
  start.default_signals = kLineSignals;
  // The board's end of the child's line when the loan relays it: the master
  // of the child's terminal, or of a transfer's channel.
  int relayed = -1, childs_end = -1;
  if (loan.ChildDescriptor() >= 0) {
    // No controlling terminal: when the session of a real serial device ends,
    // the kernel hangs the device up, under the board's feet too.
    start.input = start.output = loan.ChildDescriptor();
  } else if (launch.binary) {
    // A transfer gets a plain channel, not a terminal: nothing in between
    // looks at its bytes or holds them back, and nothing it wrote last is
    // thrown away as it puts a terminal back (sz's closing "OO").
    if (!OpenChannel(&relayed, &childs_end, error)) return false;
    start.input = start.output = childs_end;
  } else {
    const WindowSize window = loan.Window().value_or(WindowSize{launch.columns, launch.rows});
    TerminalPair terminal;
    if (!OpenTerminalPair(window.rows, window.columns, &terminal, error)) return false;
    SetChildLineModes(terminal.slave, false);
    fcntl(terminal.master, F_SETFL, fcntl(terminal.master, F_GETFL) | O_NONBLOCK);
    relayed = terminal.master;
    childs_end = terminal.slave;
    start.input = start.output = childs_end;
    start.session = ChildSession::kOwnWithTerminal;
  }
  const int pid = StartChild(start, error);
  // Only the child holds its end now, so that its end shows at the board's.
  if (childs_end >= 0) close(childs_end);
  if (pid > 0) Watch(pid, loan, relayed, outcome);
  if (relayed >= 0) {
    if (pid > 0) loan.Drain(relayed);
    close(relayed);
  }
  return pid > 0;
}

void PosixProcessRunner::Watch(int pid, LineLoan& loan, int terminal, ChildOutcome* outcome) {
  enum class Stage { kRunning, kHangUp, kTerminate, kKill };
  Stage stage = Stage::kRunning;
  double stage_began = 0;
  const int exit_descriptor = ExitDescriptor(pid);
  bool ended = false;
  for (;;) {
    if (!ended) ended = HasEnded(pid);
    if (ended) {
      if (stage == Stage::kRunning) {
        // What it left running in its group is hung up, as a terminal does
        // when its session ends.
        killpg(pid, SIGHUP);
        break;
      }
      if (!GroupLives(pid)) break;
      if (stage == Stage::kKill && MonotonicSeconds() - stage_began >= kKilledGraceSeconds) break;
    }
    loan.Serve(terminal, ended ? -1 : exit_descriptor, kTurnMs);
    const double now = MonotonicSeconds();
    if (stage == Stage::kRunning && !loan.Carrier()) {
      outcome->carrier_lost = true;
      stage = Stage::kHangUp;
      stage_began = now;
      killpg(pid, SIGHUP);
      killpg(pid, SIGCONT);  // a stopped process takes its signals only once it goes on
    } else if (stage == Stage::kHangUp && now - stage_began >= timings_.hangup_grace) {
      stage = Stage::kTerminate;
      stage_began = now;
      killpg(pid, SIGTERM);
      killpg(pid, SIGCONT);
    } else if (stage == Stage::kTerminate && now - stage_began >= timings_.terminate_grace) {
      stage = Stage::kKill;
      stage_began = now;
      killpg(pid, SIGKILL);
    }
  }
  if (exit_descriptor >= 0) close(exit_descriptor);
  outcome->exit_status = Reap(pid);
  // A child that gave up by itself because the caller had gone (a transfer
  // that timed out) also ran into a lost carrier.
  if (!loan.Carrier()) outcome->carrier_lost = true;
}

}  // namespace platform
