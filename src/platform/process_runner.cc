#include "platform/process_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/process_tree.h"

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

// What a child on the line has left of itself: the processes that descend
// from the board, past those that were its children before the child
// started (the board is their reaper, so that nothing the child started
// escapes to init). The child itself is among them until it is reaped. Each
// look is a walk over /proc: one serves a whole step of the watch.
class Leftovers {
 public:
  using List = std::vector<ListedProcess>;

  Leftovers() : board_(getpid()), before_(ChildrenOf(ListProcesses(), board_)) {}

  List Now() const { return DescendantsOf(ListProcesses(), board_, before_); }
  static bool AnyLiving(const List& now, int child) {
    return std::any_of(now.begin(), now.end(),
                       [&](const ListedProcess& p) { return p.living() && p.pid != child; });
  }
  static void Signal(const List& now, int signal_number) {
    for (const ListedProcess& process : now) {
      if (process.living()) SignalListed(process, signal_number);
    }
  }
  // Reaps the ended ones handed to the board (not `child`, reaped last).
  void ReapEnded(const List& now, int child) const {
    for (const ListedProcess& process : now) {
      if (process.parent == board_ && process.pid != child && !process.living()) {
        waitpid(process.pid, nullptr, WNOHANG);
      }
    }
  }

 private:
  int board_;
  std::vector<int> before_;
};

bool Ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Serves the line until the child, and everything it left, has ended; reaps
// the child and what was handed to the board. A hang-up sends the child's
// group and its leftovers SIGHUP, then SIGTERM and then SIGKILL, each after
// its grace time while any of them lives; a child that ends by itself has
// them sent SIGHUP, as a terminal does when its session ends, and then the
// same.
void Watch(int pid, LineLoan& loan, int relayed, const Leftovers& leftovers,
           const PosixProcessRunner::Timings& timings, ChildOutcome* outcome) {
  enum class Stage { kRunning, kHangUp, kTerminate, kKill };
  Stage stage = Stage::kRunning;
  double stage_began = 0;
  const int exit_descriptor = ExitDescriptor(pid);
  bool ended = false;
  bool all_gone = false;
  // The child unreaped keeps its pid, and so its group's id, from going to
  // another process: the group can be signalled as a whole.
  const auto next_stage = [&](Stage next, int signal_number) {
    stage = next;
    stage_began = MonotonicSeconds();
    killpg(pid, signal_number);
    const Leftovers::List left = leftovers.Now();
    Leftovers::Signal(left, signal_number);
    // A stopped process takes its signals only once it goes on.
    if (signal_number != SIGKILL) {
      killpg(pid, SIGCONT);
      Leftovers::Signal(left, SIGCONT);
    }
  };
  for (;;) {
    if (!ended) ended = HasEnded(pid);
    if (ended) {
      const Leftovers::List left = leftovers.Now();
      leftovers.ReapEnded(left, pid);
      all_gone = !Leftovers::AnyLiving(left, pid);
      if (all_gone) break;
      // What it left running, in its group or not, is hung up, as a terminal
      // does when its session ends.
      if (stage == Stage::kRunning) next_stage(Stage::kHangUp, SIGHUP);
      if (stage == Stage::kKill && MonotonicSeconds() - stage_began >= kKilledGraceSeconds) break;
    }
    loan.Serve(relayed, ended ? -1 : exit_descriptor, kTurnMs);
    const double now = MonotonicSeconds();
    if (stage == Stage::kRunning && !loan.Carrier()) {
      outcome->carrier_lost = true;
      next_stage(Stage::kHangUp, SIGHUP);
    } else if (stage == Stage::kHangUp && now - stage_began >= timings.hangup_grace) {
      next_stage(Stage::kTerminate, SIGTERM);
    } else if (stage == Stage::kTerminate && now - stage_began >= timings.terminate_grace) {
      next_stage(Stage::kKill, SIGKILL);
    }
  }
  if (exit_descriptor >= 0) close(exit_descriptor);
  outcome->exit_status = Reap(pid);
  // What was still there after SIGKILL may have ended meanwhile.
  if (!all_gone) leftovers.ReapEnded(leftovers.Now(), pid);
  // A child that gave up by itself because the caller had gone (a transfer
  // that timed out) also ran into a lost carrier.
  if (!loan.Carrier()) outcome->carrier_lost = true;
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

bool PosixProcessRunner::RunLocal(const ChildLaunch& launch, ChildOutcome* outcome,
                                  std::string* error) {
  ChildStart start = StartOf(launch);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction interrupt {
  }, quit{};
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
  // Whatever the child starts stays the board's to end, also what leaves its
  // session and group (setsid) and outlives its parent.
  BecomeSubreaper();
  const Leftovers leftovers;
  const int pid = StartChild(start, error);
  // Only the child holds its end now, so that its end shows at the board's.
  if (childs_end >= 0) close(childs_end);
  if (pid > 0) Watch(pid, loan, relayed, leftovers, timings_, outcome);
  if (relayed >= 0) {
    if (pid > 0) loan.Drain(relayed);
    close(relayed);
  }
  return pid > 0;
}

}  // namespace platform
