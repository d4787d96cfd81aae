#include "several_lines_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace several_lines {

namespace {

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                        kSe = 240;
constexpr unsigned char kBinary = 0, kEcho = 1, kSga = 3, kTerminalType = 24, kWindowSize = 31;
constexpr unsigned char kTypeIs = 0, kTypeSend = 1;

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::string Command(unsigned char command, unsigned char option) {
  return {static_cast<char>(kIac), static_cast<char>(command), static_cast<char>(option)};
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
  }
  return out;
}

}  // namespace

int SpawnProgram(const std::vector<std::string>& argv, const std::string& directory,
                 const std::vector<std::string>& extra_environment, int input, int output,
                 int error_output, int keep_fd) {
  // This process's environment, less the names the extra entries set.
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& extra : extra_environment) replaced |= extra.rfind(name, 0) == 0;
    if (!replaced) environment.emplace_back(entry);
  }
  environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  // Each end is parked on a high descriptor first, so that an end that
  // happens to be 0 to 3 is not overwritten before it is placed.
  constexpr int kParked = 900;
  const int ends[] = {input, output, error_output, keep_fd};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int i = 0; i < 4; ++i) {
    if (ends[i] >= 0) posix_spawn_file_actions_adddup2(&actions, ends[i], kParked + i);
  }
  for (int i = 0; i < 4; ++i) {
    if (ends[i] >= 0) {
      posix_spawn_file_actions_adddup2(&actions, kParked + i, i);
      posix_spawn_file_actions_addclose(&actions, kParked + i);
    } else if (i == 2) {
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
  }
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return failed == 0 ? pid : -1;
}

bool TelnetClient::Connect(int port, double seconds) {
  HangUp();
  const double until = Now() + seconds;
  while (Now() < until) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      fd_ = fd;
      NonBlocking(fd_);
      text_.clear();
      out_.clear();
      state_ = State::kData;
      std::fill(std::begin(remote_on_), std::end(remote_on_), false);
      std::fill(std::begin(local_on_), std::end(local_on_), false);
      return true;
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void TelnetClient::HangUp() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void TelnetClient::Write(std::string_view bytes, bool wait) {
  out_ += bytes;
  while (fd_ >= 0 && !out_.empty()) {
    const ssize_t n = send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
    if (n > 0) {
      out_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      out_.clear();  // the board has gone: what was left cannot reach it
    } else if (wait) {
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;
    }
  }
}

void TelnetClient::Send(std::string_view keys) { Write(Escaped(keys), true); }

void TelnetClient::Negotiate(unsigned char command, unsigned char option) {
  switch (command) {
    case kWill: {
      const bool wanted = option == kBinary || option == kEcho || option == kSga;
      if (wanted && remote_on_[option]) break;  // on already: no answer, or the two loop
      remote_on_[option] = wanted;
      Write(Command(wanted ? kDo : kDont, option), false);
      break;
    }
    case kWont:
      if (remote_on_[option]) {
        remote_on_[option] = false;
        Write(Command(kDont, option), false);
      }
      break;
    case kDo: {
      const bool wanted =
          option == kBinary || option == kSga || option == kTerminalType || option == kWindowSize;
      if (wanted && local_on_[option]) break;
      local_on_[option] = wanted;
      Write(Command(wanted ? kWill : kWont, option), false);
      if (option == kWindowSize && wanted) {
        const char size[] = {static_cast<char>(kIac),
                             static_cast<char>(kSb),
                             static_cast<char>(kWindowSize),
                             0,
                             80,
                             0,
                             24,
                             static_cast<char>(kIac),
                             static_cast<char>(kSe)};
        Write(std::string_view(size, sizeof size), false);
      }
      break;
    }
    case kDont:
      if (local_on_[option]) {
        local_on_[option] = false;
        Write(Command(kWont, option), false);
      }
      break;
    default:
      break;
  }
}

void TelnetClient::SubNegotiation() {
  if (sub_.size() >= 2 && static_cast<unsigned char>(sub_[0]) == kTerminalType &&
      static_cast<unsigned char>(sub_[1]) == kTypeSend) {
    std::string reply = {static_cast<char>(kIac), static_cast<char>(kSb),
                         static_cast<char>(kTerminalType), static_cast<char>(kTypeIs)};
    reply += "ANSI";
    reply += {static_cast<char>(kIac), static_cast<char>(kSe)};
    Write(reply, false);
  }
  sub_.clear();
}

void TelnetClient::Decode(std::string_view bytes, std::string& data) {
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kData:
        if (b == kIac) {
          state_ = State::kIac;
        } else {
          data += c;
        }
        break;
      case State::kIac:
        if (b == kIac) {
          data += c;
          state_ = State::kData;
        } else if (b >= kWill && b <= kDont) {
          command_ = b;
          state_ = State::kOption;
        } else {
          state_ = b == kSb ? State::kSub : State::kData;
        }
        break;
      case State::kOption:
        Negotiate(command_, b);
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == kIac) {
          state_ = State::kSubIac;
        } else {
          sub_ += c;
        }
        break;
      case State::kSubIac:
        if (b == kSe) {
          SubNegotiation();
          state_ = State::kData;
        } else {
          sub_ += c;  // IAC IAC inside the subnegotiation
          state_ = State::kSub;
        }
        break;
    }
  }
}

bool TelnetClient::Pump(int timeout_ms) {
  if (fd_ < 0) return false;
  if (!out_.empty()) Write("", false);
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return true;
  char buffer[65536];
  const ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    HangUp();
    return false;
  }
  if (n > 0) Decode(std::string_view(buffer, static_cast<std::size_t>(n)), text_);
  return true;
}

int TelnetClient::RunDriver(const std::vector<std::string>& argv, const std::string& directory,
                            std::size_t from, double seconds) {
  if (fd_ < 0) return -1;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
  const int pid = SpawnProgram(argv, directory, {}, pair[1], pair[1], -1);
  close(pair[1]);
  if (pid < 0) {
    close(pair[0]);
    return -1;
  }
  const int driver = pair[0];
  NonBlocking(driver);
  std::string to_driver = from < text_.size() ? text_.substr(from) : "";
  text_.resize(std::min(from, text_.size()));
  const double until = Now() + seconds;
  bool driver_open = true, driver_takes = true;
  int status = -1;
  bool ended = false;
  while (!ended) {
    if (Now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      status = -1;
      break;
    }
    const bool to_write = driver_open && driver_takes && !to_driver.empty();
    pollfd fds[2] = {
        {fd_, static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0},
        {driver_open ? driver : -1, static_cast<short>(POLLIN | (to_write ? POLLOUT : 0)), 0}};
    poll(fds, 2, 20);
    if (fd_ >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[65536];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        Decode(std::string_view(buffer, static_cast<std::size_t>(n)), to_driver);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        HangUp();
      }
    }
    if (fd_ >= 0 && !out_.empty()) Write("", false);
    if (driver_open && driver_takes && !to_driver.empty()) {
      const ssize_t n = send(driver, to_driver.data(), to_driver.size(), MSG_NOSIGNAL);
      if (n > 0) {
        to_driver.erase(0, static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        driver_takes = false;  // it is ending: what it did not take is the board's text
      }
    }
    if (driver_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[65536];
      const ssize_t n = read(driver, buffer, sizeof buffer);
      if (n > 0) {
        Write(Escaped(std::string_view(buffer, static_cast<std::size_t>(n))), false);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        driver_open = false;
      }
    }
    if (fd_ < 0) kill(pid, SIGKILL);  // the board hung up: the transfer is over
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // Ended: take the last of what it wrote.
      char buffer[65536];
      ssize_t n;
      while ((n = read(driver, buffer, sizeof buffer)) > 0) {
        Write(Escaped(std::string_view(buffer, static_cast<std::size_t>(n))), false);
      }
      ended = true;
    }
  }
  close(driver);
  // The driver's last bytes go out before the caller types again.
  while (fd_ >= 0 && !out_.empty()) Write("", true);
  text_ += to_driver;
  if (status >= 0 && WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

}  // namespace several_lines
