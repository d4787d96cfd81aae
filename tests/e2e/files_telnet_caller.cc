#include "files_telnet_caller.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace e2e {

namespace {

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                        kSe = 240;
constexpr unsigned char kBinary = 0, kEcho = 1, kSga = 3;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Writes to a socket whose far end may be gone already (the board that hung
// up, a driver that ended): an error, never SIGPIPE.
ssize_t WriteSome(int fd, std::string_view bytes) {
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

}  // namespace

TelnetCaller::TelnetCaller(int port, bool no_delay) {
  const double until = Now() + 10;
  while (Now() < until) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      // As most terminal programs do: a keystroke or a protocol's short
      // answer goes out at once, not held back for the acknowledgement of
      // the last.
      const int on = 1;
      if (no_delay) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      fd_ = fd;
      NonBlocking(fd_);
      return;
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

TelnetCaller::~TelnetCaller() { HangUp(); }

double TelnetCaller::SecondsSinceDriverByte() const { return Now() - last_driver_byte_; }

void TelnetCaller::HangUp() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void TelnetCaller::SendRaw(std::string_view bytes) {
  to_network_ += bytes;
  while (fd_ >= 0 && !to_network_.empty()) {
    const ssize_t n = WriteSome(fd_, to_network_);
    if (n > 0) {
      to_network_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      to_network_.clear();
    } else if (!driving_) {
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;  // the relay loop writes the rest when the socket takes it
    }
  }
}

void TelnetCaller::Send(std::string_view keys) {
  // 0xFF doubled in one pass with no branch on the byte, straight onto what
  // goes out: an upload's bytes come through here.
  const std::size_t before = to_network_.size();
  to_network_.resize(before + 2 * keys.size());
  char* to = to_network_.data() + before;
  for (const char c : keys) {
    to[0] = c;
    to[1] = c;
    to += 1 + (static_cast<unsigned char>(c) == kIac);
  }
  to_network_.resize(static_cast<std::size_t>(to - to_network_.data()));
  SendRaw("");
}

void TelnetCaller::Negotiate(unsigned char command, unsigned char option) {
  const bool wanted = option == kBinary || option == kEcho || option == kSga;
  auto reply = [&](unsigned char answer) {
    const char bytes[] = {static_cast<char>(kIac), static_cast<char>(answer),
                          static_cast<char>(option)};
    SendRaw(std::string_view(bytes, 3));
  };
  switch (command) {
    case kWill:
      if (!remote_on_[option]) {
        remote_on_[option] = wanted;
        reply(wanted ? kDo : kDont);
      }
      break;
    case kWont:
      if (remote_on_[option]) {
        remote_on_[option] = false;
        reply(kDont);
      }
      break;
    case kDo:
      if (!local_on_[option]) {
        local_on_[option] = wanted && option != kEcho;
        reply(local_on_[option] ? kWill : kWont);
      }
      break;
    case kDont:
      if (local_on_[option]) {
        local_on_[option] = false;
        reply(kWont);
      }
      break;
    default:
      break;
  }
}

void TelnetCaller::Decode(std::string_view bytes) {
  std::string& data = driving_ ? to_driver_ : text_;
  // Room for every byte, written through a pointer and cut back after: a
  // megabyte a read goes through here while a driver runs.
  const std::size_t before = data.size();
  data.resize(before + bytes.size());
  char* out = data.data() + before;
  // A local state: writes through `out` could otherwise be taken to change
  // the member under the loop.
  State state = state_;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (state == State::kData || state == State::kIac) {
      // Data, and IAC IAC for one 0xFF, with no branch on the byte (in binary
      // data 0xFF is as likely as any other), up to a command.
      bool after_iac = state == State::kIac;
      for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool iac = static_cast<unsigned char>(c) == kIac;
        if (after_iac && !iac) break;
        *out = c;
        out += !iac || after_iac;
        after_iac = iac && !after_iac;
      }
      state = after_iac ? State::kIac : State::kData;
      if (i == bytes.size()) break;
    }
    const auto b = static_cast<unsigned char>(bytes[i]);
    switch (state) {
      case State::kData:  // not reached: the loop above takes every data byte
        break;
      case State::kIac:  // a command
        if (b >= kWill && b <= kDont) {
          command_ = b;
          state = State::kOption;
        } else {
          state = b == kSb ? State::kSub : State::kData;
        }
        break;
      case State::kOption:
        Negotiate(command_, b);
        state = State::kData;
        break;
      case State::kSub:
        if (b == kIac) state = State::kSubIac;
        break;
      case State::kSubIac:
        state = b == kSe ? State::kData : State::kSub;
        break;
    }
  }
  state_ = state;
  data.resize(static_cast<std::size_t>(out - data.data()));
}

bool TelnetCaller::Pump(int timeout_ms) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return true;
  char buffer[65536];
  const ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    HangUp();
    return false;
  }
  if (n > 0) Decode(std::string_view(buffer, static_cast<std::size_t>(n)));
  return true;
}

bool TelnetCaller::Expect(std::string_view text, double seconds) {
  const double until = Now() + seconds;
  for (;;) {
    const std::size_t at = text_.find(text, mark_);
    if (at != std::string::npos) {
      mark_ = at + text.size();
      return true;
    }
    if (Now() >= until || !Pump(20)) return text_.find(text, mark_) != std::string::npos;
  }
}

namespace {

// The driver's end of its line, and the caller's: a socket pair, or a
// pseudo-terminal in raw mode (the driver's standard input and output on
// its slave side). Both close-on-exec, so that no other program started
// meanwhile keeps the driver's end open (its end tells that it is done).
bool OpenDriverLine(bool on_terminal, int* caller_end, int* driver_end) {
  if (!on_terminal) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    *caller_end = pair[0];
    *driver_end = pair[1];
    return true;
  }
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    if (master >= 0) close(master);
    return false;
  }
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios modes{};
  if (slave < 0 || tcgetattr(slave, &modes) != 0) {
    close(master);
    if (slave >= 0) close(slave);
    return false;
  }
  cfmakeraw(&modes);
  tcsetattr(slave, TCSANOW, &modes);
  *caller_end = master;
  *driver_end = slave;
  return true;
}

}  // namespace

int TelnetCaller::RunDriver(const std::vector<std::string>& argv, const std::string& directory,
                            const DriverRun& run) {
  int driver = -1, driver_side = -1;
  if (!OpenDriverLine(run.on_terminal, &driver, &driver_side)) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (run.on_terminal) ioctl(driver_side, TIOCSCTTY, 0);
    dup2(driver_side, 0);
    dup2(driver_side, 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(driver_side);
  NonBlocking(driver);
  driving_ = true;
  driver_bytes_ = 0;
  last_driver_byte_ = Now();
  to_driver_ = text_.substr(mark_);
  text_.resize(mark_);
  bool driver_open = true;
  bool driver_takes = true;  // till a write finds its end closed
  bool interrupted = false;
  int status = -1;
  // What the driver wrote goes to the caller: 1 when some came, 0 when none
  // waits, -1 once its end is closed (a terminal's master tells it with EIO).
  const auto from_driver = [&] {
    char buffer[65536];
    const ssize_t n = read(driver, buffer, sizeof buffer);
    if (n > 0) {
      last_driver_byte_ = Now();
      Send(std::string_view(buffer, static_cast<std::size_t>(n)));
      return 1;
    }
    return n < 0 && (errno == EAGAIN || errno == EINTR) ? 0 : -1;
  };
  for (;;) {
    if (run.hang_up_after > 0 && driver_bytes_ >= run.hang_up_after && fd_ >= 0) {
      HangUp();
      kill(pid, SIGKILL);
    }
    if (run.interrupt_after > 0 && driver_bytes_ >= run.interrupt_after && !interrupted) {
      interrupted = true;
      kill(pid, SIGINT);
    }
    const bool to_write = driver_takes && !to_driver_.empty();
    pollfd fds[2] = {
        {fd_, static_cast<short>(POLLIN | (to_network_.empty() ? 0 : POLLOUT)), 0},
        {driver_open ? driver : -1, static_cast<short>(POLLIN | (to_write ? POLLOUT : 0)), 0}};
    poll(fds, 2, 20);
    if (fd_ >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) Pump(0);
    if (fd_ >= 0 && !to_network_.empty()) SendRaw("");
    if (driver_open && driver_takes && !to_driver_.empty()) {
      const ssize_t n = run.on_terminal ? write(driver, to_driver_.data(), to_driver_.size())
                                        : WriteSome(driver, to_driver_);
      if (n > 0) {
        to_driver_.erase(0, static_cast<std::size_t>(n));
        driver_bytes_ += static_cast<std::size_t>(n);
        last_driver_byte_ = Now();
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        driver_takes = false;  // it is ending: what it did not take is the caller's text
      }
    }
    if (driver_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      driver_open = from_driver() >= 0;
    }
    if (!driver_open || fd_ < 0) {
      if (waitpid(pid, &status, driver_open ? WNOHANG : 0) == pid) break;
    } else if (waitpid(pid, &status, WNOHANG) == pid) {
      // Ended while its end is still open somewhere: take what it wrote.
      while (from_driver() > 0) {
      }
      break;
    }
  }
  close(driver);
  // Let the last of the driver's bytes go out before the board talks again.
  while (fd_ >= 0 && !to_network_.empty()) {
    pollfd p{fd_, POLLOUT, 0};
    poll(&p, 1, 100);
    SendRaw("");
  }
  driving_ = false;
  // What the driver did not take (the board's text right after the
  // transfer, say) is the caller's to read.
  text_ += to_driver_;
  to_driver_.clear();
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace e2e
