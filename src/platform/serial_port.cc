#include "platform/serial_port.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/child_process.h"
#include "platform/clock.h"

namespace platform {

namespace {

constexpr double kWriteStallSeconds = 10;
constexpr std::size_t kReadLimit = 64 * 1024;

double Now() { return MonotonicSeconds(); }

// The termios code of a speed text; none for a speed the driver has no code for.
std::optional<speed_t> SpeedCode(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  char* end = nullptr;
  const long speed = std::strtol(text.c_str() + first, &end, 10);
  if (end == text.c_str() + first) return std::nullopt;
  switch (speed) {
    case 110:
      return B110;
    case 150:
      return B150;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 921600:
      return B921600;
    default:
      return std::nullopt;
  }
}

void ShortWait(int fd, short events) {
  pollfd p{fd, events, 0};
  ::poll(&p, 1, 5);
}

// The device as a child has it: it reads and writes the device itself, so
// the runner only waits and watches the carrier.
class SerialLoan : public LineLoan {
 public:
  SerialLoan(SerialPort& port, int fd, bool binary) : port_(port), fd_(fd) {
    saved_ = ::tcgetattr(fd_, &board_modes_) == 0;
    // The file status flags belong to the open device, which the child
    // shares: a non-blocking read would end a shell's `read` at once.
    board_flags_ = ::fcntl(fd_, F_GETFL);
    if (board_flags_ >= 0) ::fcntl(fd_, F_SETFL, board_flags_ & ~O_NONBLOCK);
    SetChildLineModes(fd_, binary);
  }
  ~SerialLoan() override {
    if (saved_) ::tcsetattr(fd_, TCSANOW, &board_modes_);
    if (board_flags_ >= 0) ::fcntl(fd_, F_SETFL, board_flags_);
  }

  int ChildDescriptor() const override { return fd_; }
  void Serve(int, int wake, int timeout_ms) override {
    pollfd p{wake, POLLIN, 0};
    ::poll(&p, wake >= 0 ? 1 : 0, timeout_ms);
  }
  void Drain(int) override {}
  bool Carrier() override { return port_.Carrier(); }

 private:
  SerialPort& port_;
  int fd_;
  termios board_modes_{};
  bool saved_ = false;
  int board_flags_ = -1;
};

}  // namespace

SerialPort::SerialPort(std::string device, std::string carrier_file)
    : device_(std::move(device)), carrier_file_(std::move(carrier_file)) {}

SerialPort::~SerialPort() {
  if (fd_ >= 0) ::close(fd_);
}

bool SerialPort::Open(const LineSettings& settings) {
  if (fd_ < 0) {
    // O_NONBLOCK: the open does not wait for the carrier either.
    fd_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
  }
  if (!Apply(settings)) return false;
  channel_open_ = true;
  return true;
}

void ApplyLineSettings(termios& t, const LineSettings& settings) {
  ::cfmakeraw(&t);
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | HUPCL | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD | (settings.even_seven ? CS7 | PARENB : CS8);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (const std::optional<speed_t> speed = SpeedCode(settings.speed)) {
    ::cfsetispeed(&t, *speed);
    ::cfsetospeed(&t, *speed);
  }
}

bool SerialPort::Apply(const LineSettings& settings) {
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return false;
  ApplyLineSettings(t, settings);
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return false;
  transmit_buffer_ = settings.transmit_buffer;
  return true;
}

void SerialPort::Close() { channel_open_ = false; }

bool SerialPort::Write(std::string_view bytes) {
  if (!channel_open_) {
    errno = EBADF;
    return false;
  }
  double last_progress = Now();
  while (!bytes.empty()) {
    std::size_t room = bytes.size();
    int queued = 0;
    if (transmit_buffer_ > 0 && ::ioctl(fd_, TIOCOUTQ, &queued) == 0) {
      if (queued >= transmit_buffer_) {
        room = 0;
      } else {
        room = std::min(room, static_cast<std::size_t>(transmit_buffer_ - queued));
      }
    }
    if (room > 0) {
      const ssize_t written = ::write(fd_, bytes.data(), room);
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
        last_progress = Now();
        continue;
      }
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    }
    if (Now() - last_progress > kWriteStallSeconds) {
      errno = ETIMEDOUT;
      return false;
    }
    if (room == 0) {
      // The driver holds the transmit buffer's worth: POLLOUT would come at
      // once (the tty takes more than that), so wait a moment instead.
      ::poll(nullptr, 0, 5);
    } else {
      ShortWait(fd_, POLLOUT);
    }
  }
  return true;
}

std::string SerialPort::ReadAvailable() {
  std::string bytes;
  if (!channel_open_) return bytes;
  char buffer[4096];
  while (bytes.size() < kReadLimit) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // nothing waiting, or the far end of a pty is gone
    }
  }
  return bytes;
}

std::unique_ptr<LineLoan> SerialPort::LendToChild(bool binary) {
  if (fd_ < 0) return nullptr;
  return std::make_unique<SerialLoan>(*this, fd_, binary);
}

bool SerialPort::Carrier() {
  if (!channel_open_) return false;
  int lines = 0;
  if (::ioctl(fd_, TIOCMGET, &lines) == 0) return (lines & TIOCM_CAR) != 0;
  return !carrier_file_.empty() && ::access(carrier_file_.c_str(), F_OK) == 0;
}

}  // namespace platform
