#include "platform/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
  // Everything the child needs is made before fork: after it only
  // async-signal-safe calls are allowed (the test binary may run threads).
  std::vector<std::string> argv_text{options.program};
  argv_text.insert(argv_text.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : options.environment) {
      if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=') {
        replaced = true;
      }
    }
    if (!replaced) env_text.emplace_back(entry);
  }
  for (const auto& [name, value] : options.environment) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  const pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
  if (pid < 0) {
    if (error) *error = std::string("forkpty: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) _exit(126);
    if (options.stdin_from_null) {
      const int null_fd = open("/dev/null", O_RDONLY);
      if (null_fd >= 0) dup2(null_fd, 0);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  pid_ = pid;
  fcntl(master_, F_SETFD, FD_CLOEXEC);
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

bool PtyChild::Signal(int signal_number) { return pid_ > 0 && !status_ && kill(pid_, signal_number) == 0; }

std::optional<int> PtyChild::Poll() {
  if (status_ || pid_ <= 0) return status_;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    if (WIFEXITED(status)) status_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) status_ = 128 + WTERMSIG(status);
  }
  return status_;
}

}  // namespace platform
