#include "platform/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/child_process.h"

namespace platform {

PtyChild::~PtyChild() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
}

bool PtyChild::Start(const PtyChildOptions& options, std::string* error) {
  TerminalPair terminal;
  if (!OpenTerminalPair(options.rows, options.columns, &terminal, error)) return false;
  ChildStart start;
  start.program = options.program;
  start.arguments = options.arguments;
  start.directory = options.working_directory;
  start.environment = options.environment;
  start.input = terminal.slave;
  start.output = terminal.slave;
  start.session = ChildSession::kOwnWithTerminal;
  int null_input = -1;
  if (options.stdin_from_null) {
    null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_input >= 0) start.input = null_input;
  }
  pid_ = StartChild(start, error);
  if (null_input >= 0) close(null_input);
  // Only the program holds the terminal now: its end shows as EIO here.
  close(terminal.slave);
  if (pid_ < 0) {
    close(terminal.master);
    return false;
  }
  master_ = terminal.master;
  return true;
}

std::string PtyChild::Read(int timeout_ms) {
  std::string bytes;
  if (master_ < 0 || closed_) return bytes;
  pollfd fd{master_, POLLIN, 0};
  int ready;
  while ((ready = poll(&fd, 1, timeout_ms)) < 0 && errno == EINTR) {
  }
  if (ready <= 0) return bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
      // A program that never stops writing still lets the caller look at
      // its deadline.
      pollfd more{master_, POLLIN, 0};
      if (bytes.size() < 64 * 1024 && poll(&more, 1, 0) > 0) continue;
      return bytes;
    }
    if (n < 0 && errno == EINTR) continue;
    // Linux reports EIO on the master once the last holder of the terminal
    // has closed it: the program has gone.
    closed_ = true;
    return bytes;
  }
}

bool PtyChild::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool PtyChild::LineModeWithEcho() const {
  termios mode{};
  if (master_ < 0 || tcgetattr(master_, &mode) != 0) return false;
  return (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO) && (mode.c_lflag & ISIG);
}

bool PtyChild::Signal(int signal_number) {
  return pid_ > 0 && !status_ && kill(pid_, signal_number) == 0;
}

std::optional<int> PtyChild::Poll() {
  if (status_ || pid_ <= 0) return status_;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = ExitStatusOf(status);
  return status_;
}

}  // namespace platform
