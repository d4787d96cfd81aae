#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

// What went wrong in the child before its exec, sent back on a pipe that the
// exec closes: nothing arrives when the program runs.
struct StartFailure {
  enum Step : int { kLine, kDirectory, kExec } step;
  int error;
};

[[noreturn]] void FailInChild(int report, StartFailure::Step step) {
  const StartFailure failure{step, errno};
  (void)!write(report, &failure, sizeof failure);
  _exit(127);
}

std::string FindInPath(const std::string& name) {
  const char* path = getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string candidate(rest.substr(0, colon));
    if (candidate.empty()) candidate = ".";
    candidate += "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

std::vector<std::string> EnvironmentFor(const ChildStart& start) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : start.environment) {
      if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
          entry[name.size()] == '=') {
        replaced = true;
      }
    }
    if (!replaced) entries.emplace_back(entry);
  }
  for (const auto& [name, value] : start.environment) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The child's side of the fork: async-signal-safe calls only.
[[noreturn]] void BecomeProgram(const ChildStart& start, const char* path, char* const* argv,
                                char* const* envp, const sigset_t& no_signals, int report) {
  if (start.session != ChildSession::kBoards && setsid() < 0)
    FailInChild(report, StartFailure::kLine);
  // Copied above 2 first, so that an end that happens to be 0, 1 or 2 is not
  // overwritten before it has been placed.
  const int input = start.input >= 0 ? fcntl(start.input, F_DUPFD_CLOEXEC, 3) : -1;
  const int output = start.output >= 0 ? fcntl(start.output, F_DUPFD_CLOEXEC, 3) : -1;
  if ((start.input >= 0 && input < 0) || (start.output >= 0 && output < 0)) {
    FailInChild(report, StartFailure::kLine);
  }
  if (input >= 0 && dup2(input, 0) < 0) FailInChild(report, StartFailure::kLine);
  if (output >= 0 && (dup2(output, 1) < 0 || dup2(output, 2) < 0)) {
    FailInChild(report, StartFailure::kLine);
  }
  if (start.session == ChildSession::kOwnWithTerminal && ioctl(1, TIOCSCTTY, 0) < 0) {
    FailInChild(report, StartFailure::kLine);
  }
  // Whatever else is open (a descriptor somebody opened without
  // close-on-exec) is closed by the exec; the report pipe stays until then.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (const int signal_number : start.default_signals)
    sigaction(signal_number, &default_action, nullptr);
  sigprocmask(SIG_SETMASK, &no_signals, nullptr);
  if (!start.directory.empty() && chdir(start.directory.c_str()) != 0) {
    FailInChild(report, StartFailure::kDirectory);
  }
  execve(path, argv, envp);
  FailInChild(report, StartFailure::kExec);
}

}  // namespace

int StartChild(const ChildStart& start, std::string* error) {
  // Everything the child needs is made before the fork: after it only
  // async-signal-safe calls are allowed (the board's tests run threads).
  const std::string path =
      start.program.find('/') == std::string::npos ? FindInPath(start.program) : start.program;
  if (path.empty()) {
    if (error) *error = "cannot find " + start.program + " in PATH";
    return -1;
  }
  std::vector<std::string> argv_text{start.program};
  argv_text.insert(argv_text.end(), start.arguments.begin(), start.arguments.end());
  std::vector<char*> argv = Pointers(argv_text);
  std::vector<std::string> env_text = EnvironmentFor(start);
  std::vector<char*> envp = Pointers(env_text);
  sigset_t no_signals;
  sigemptyset(&no_signals);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    BecomeProgram(start, path.c_str(), argv.data(), envp.data(), no_signals, report[1]);
  }
  const int fork_error = errno;
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    if (error) *error = std::string("fork: ") + std::strerror(fork_error);
    return -1;
  }
  StartFailure failure{};
  ssize_t got;
  while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got != static_cast<ssize_t>(sizeof failure)) return pid;

  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (error) {
    switch (failure.step) {
      case StartFailure::kLine:
        *error = "cannot give the program its line: ";
        break;
      case StartFailure::kDirectory:
        *error = "cannot enter " + start.directory + ": ";
        break;
      case StartFailure::kExec:
        *error = "cannot run " + path + ": ";
        break;
    }
    *error += std::strerror(failure.error);
  }
  return -1;
}

bool OpenTerminalPair(int rows, int columns, TerminalPair* pair, std::string* error) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  int slave = -1;
  if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
    slave = ioctl(master, TIOCGPTPEER, O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (slave < 0 && ptsname_r(master, name, sizeof name) == 0) {
      slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
  }
  if (slave < 0) {
    if (error) *error = std::string("no pseudo-terminal: ") + std::strerror(errno);
    if (master >= 0) close(master);
    return false;
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master, TIOCSWINSZ, &size);
  pair->master = master;
  pair->slave = slave;
  return true;
}

bool SetChildLineModes(int fd, bool binary) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  if (binary) {
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY | IMAXBEL | IUCLC);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  } else {
    t.c_iflag = ICRNL;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
    t.c_cc[VINTR] = 0x03;
    t.c_cc[VQUIT] = 0x1c;
    // A caller's Backspace is Ctrl-H, as the board itself takes it (and
    // what the telnet codec makes of an erase command).
    t.c_cc[VERASE] = 0x08;
    t.c_cc[VKILL] = 0x15;
    t.c_cc[VEOF] = 0x04;
    t.c_cc[VSUSP] = 0x1a;
    t.c_cc[VWERASE] = 0x17;
    t.c_cc[VREPRINT] = 0x12;
    t.c_cc[VLNEXT] = 0x16;
    t.c_cc[VEOL] = 0;
    t.c_cc[VEOL2] = 0;
  }
  // The board's own line reads without waiting (VMIN 0); a child's reads wait
  // for the first byte, or a shell's `read` would see the end of its input.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

int ExitStatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace platform
