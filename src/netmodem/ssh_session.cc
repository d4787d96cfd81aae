#include "netmodem/ssh_session.h"

#include <fcntl.h>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace netmodem {

namespace {

constexpr int kPollMilliseconds = 100;
// After the board hangs up, what it wrote still goes out for this long.
constexpr auto kDrainBound = std::chrono::seconds(5);

// Text from the client as the SysOp's log may hold it: printable ASCII only,
// at most `length` characters.
std::string Printable(const char* text, std::size_t length) {
  std::string printable;
  for (const char* c = text; c != nullptr && *c != '\0' && printable.size() < length; ++c) {
    if (*c > ' ' && *c < 127) printable += *c;
  }
  return printable;
}

// A window size a door can use: 1-999 each way, else the one before.
void SetWindow(platform::WindowSize& window, int columns, int rows) {
  if (columns >= 1 && columns <= 999 && rows >= 1 && rows <= 999) window = {columns, rows};
}

int MillisecondsUntil(std::chrono::steady_clock::time_point when) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(when - std::chrono::steady_clock::now())
          .count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Waits up to `milliseconds` for the caller's connection (and its pending
// output to go), the wake-up of the board, or `extra` (-1: none) with
// `extra_events`, then lets libssh read and write what it can without waiting.
// False when libssh fails.
bool Turn(ssh_event event, ssh_session session, int wake_fd, int extra, short extra_events,
          int milliseconds) {
  const short ssh_events = static_cast<short>(
      POLLIN | ((ssh_get_poll_flags(session) & SSH_WRITE_PENDING) ? POLLOUT : 0));
  pollfd fds[3] = {
      {ssh_get_fd(session), ssh_events, 0}, {wake_fd, POLLIN, 0}, {extra, extra_events, 0}};
  ::poll(fds, extra >= 0 && extra_events != 0 ? 3 : 2, milliseconds);
  return ssh_event_dopoll(event, 0) != SSH_ERROR;
}

}  // namespace

// What the session's thread knows while it talks to the client.
struct SshSession::Pump {
  SshSession* owner;
  ssh_channel channel = nullptr;
  bool logged_in = false;
  bool pty = false;
  bool shell = false;

  static int OnMessage(ssh_session session, ssh_message message, void* data) {
    return static_cast<Pump*>(data)->Answer(session, message);
  }

  // 0 when the message was answered here; 1 lets libssh refuse it.
  int Answer(ssh_session session, ssh_message message) {
    const int subtype = ssh_message_subtype(message);
    switch (ssh_message_type(message)) {
      case SSH_REQUEST_SERVICE:
        ssh_message_service_reply_success(message);
        return 0;
      case SSH_REQUEST_AUTH:
        if (subtype == SSH_AUTH_METHOD_NONE || subtype == SSH_AUTH_METHOD_PASSWORD ||
            subtype == SSH_AUTH_METHOD_INTERACTIVE) {
          logged_in = true;
          ssh_message_auth_reply_success(message, 0);
          return 0;
        }
        // A key or anything else: the client is told which ways in there are.
        ssh_message_auth_set_methods(
            message, SSH_AUTH_METHOD_NONE | SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE);
        return 1;
      case SSH_REQUEST_CHANNEL_OPEN:
        if (subtype == SSH_CHANNEL_SESSION && logged_in && channel == nullptr) {
          channel = ssh_message_channel_request_open_reply_accept(message);
          return channel != nullptr ? 0 : 1;
        }
        owner->Note(subtype == SSH_CHANNEL_SESSION ? "another channel refused"
                                                   : "forwarding refused");
        return 1;
      case SSH_REQUEST_CHANNEL:
        return ChannelRequest(message, subtype);
      case SSH_REQUEST_GLOBAL:
        owner->Note("forwarding refused");
        return 1;
      default:
        return 1;
    }
  }

  int ChannelRequest(ssh_message message, int subtype) {
    if (ssh_message_channel_request_channel(message) != channel || channel == nullptr) return 1;
    switch (subtype) {
      case SSH_CHANNEL_REQUEST_PTY: {
        if (pty) return 1;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        const char* term = ssh_message_channel_request_pty_term(message);
        const int columns = ssh_message_channel_request_pty_width(message);
        const int rows = ssh_message_channel_request_pty_height(message);
#pragma GCC diagnostic pop
        {
          std::lock_guard<std::mutex> lock(owner->mutex_);
          owner->terminal_type_ = Printable(term, 64);
          SetWindow(owner->window_, columns, rows);
          ++owner->window_changes_;
        }
        pty = true;
        ssh_message_channel_request_reply_success(message);
        return 0;
      }
      case SSH_CHANNEL_REQUEST_WINDOW_CHANGE: {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        const int columns = ssh_message_channel_request_pty_width(message);
        const int rows = ssh_message_channel_request_pty_height(message);
#pragma GCC diagnostic pop
        {
          std::lock_guard<std::mutex> lock(owner->mutex_);
          SetWindow(owner->window_, columns, rows);
          ++owner->window_changes_;
        }
        ssh_message_channel_request_reply_success(message);  // answered only when asked for
        return 0;
      }
      case SSH_CHANNEL_REQUEST_SHELL:
        if (!pty || shell) {
          owner->Note(pty ? "second shell refused" : "shell without a pty refused");
          return 1;
        }
        shell = true;
        ssh_message_channel_request_reply_success(message);
        return 0;
      case SSH_CHANNEL_REQUEST_ENV:
        return 1;  // the board's callers get no say in an environment
      case SSH_CHANNEL_REQUEST_EXEC:
        owner->Note("exec refused");
        return 1;
      case SSH_CHANNEL_REQUEST_SUBSYSTEM: {
        const char* name = ssh_message_channel_request_subsystem(message);
        owner->Note("subsystem " + Printable(name, 32) + " refused");
        return 1;
      }
      case SSH_CHANNEL_REQUEST_X11:
        owner->Note("X11 forwarding refused");
        return 1;
      default:
        return 1;  // agent forwarding and whatever else there is
    }
  }
};

SshSession::SshSession(ssh_session_struct* session, int socket_fd, std::string peer,
                       int handshake_seconds, std::function<void()> handshake_over,
                       std::function<void()> state_changed)
    : session_(session),
      socket_fd_(socket_fd),
      peer_(std::move(peer)),
      handshake_seconds_(handshake_seconds),
      handshake_over_(std::move(handshake_over)),
      state_changed_(std::move(state_changed)) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) == 0) {
    board_fd_ = pair[0];
    pump_fd_ = pair[1];
  }
  wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  thread_ = std::thread([this] { Run(); });
}

SshSession::~SshSession() {
  Stop();
  thread_.join();
  if (board_fd_ >= 0) ::close(board_fd_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void SshSession::Stop() {
  stop_ = true;
  if (wake_fd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
  }
  // A key exchange waits on the socket: ending the connection ends the wait.
  std::lock_guard<std::mutex> lock(mutex_);
  if (socket_fd_ >= 0) ::shutdown(socket_fd_, SHUT_RDWR);
}

void SshSession::DropForNewcomer(std::string why) {
  Note(std::move(why));
  Stop();
}

std::string SshSession::terminal_type() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return terminal_type_;
}

platform::WindowSize SshSession::window() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return window_;
}

int SshSession::window_changes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return window_changes_;
}

std::string SshSession::notes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return notes_;
}

void SshSession::Note(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (notes_.find(text) != std::string::npos || notes_.size() > 200) return;
  if (!notes_.empty()) notes_ += ", ";
  notes_ += text;
}

long SshSession::Read(char* buffer, std::size_t size) {
  if (board_fd_ < 0) return -1;
  const ssize_t n = ::recv(board_fd_, buffer, size, 0);
  if (n > 0) return static_cast<long>(n);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return -1;
}

long SshSession::Send(std::string_view bytes) {
  if (board_fd_ < 0) return -1;
  if (bytes.empty()) return 0;
  const ssize_t n = ::send(board_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n >= 0) return static_cast<long>(n);
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

bool SshSession::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const long n = Send(bytes);
    if (n < 0) return false;
    if (n == 0) {
      pollfd p{board_fd_, POLLOUT, 0};
      ::poll(&p, 1, kPollMilliseconds);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool SshSession::Closed() {
  if (board_fd_ < 0) return true;
  char byte;
  const ssize_t n = ::recv(board_fd_, &byte, 1, MSG_PEEK);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void SshSession::Hangup() {
  if (board_fd_ >= 0) ::shutdown(board_fd_, SHUT_WR);
}

bool SshSession::KeyExchange(Pump& pump) {
  // The key exchange is one call, bounded by the session's timeout.
  long seconds = handshake_seconds_;
  ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &seconds);
  ssh_set_auth_methods(
      session_, SSH_AUTH_METHOD_NONE | SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE);
  ssh_set_message_callback(session_, &Pump::OnMessage, &pump);
  if (ssh_handle_key_exchange(session_) != SSH_OK) {
    if (!stop_) Note(std::string("handshake failed: ") + ssh_get_error(session_));
    return false;
  }
  ssh_set_blocking(session_, 0);
  return true;
}

bool SshSession::OpenShell(Pump& pump, ssh_event event, Clock::time_point deadline) {
  // Log-in, the channel, the pty and the shell, within what is left of the bound.
  while (!pump.shell) {
    if (stop_) return false;
    if (Clock::now() >= deadline) {
      Note("no shell within " + std::to_string(handshake_seconds_) + " seconds");
      return false;
    }
    if (!Turn(event, session_, wake_fd_, -1, 0,
              std::min(kPollMilliseconds, MillisecondsUntil(deadline))) ||
        (ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0 ||
        (pump.channel != nullptr && ssh_channel_is_closed(pump.channel))) {
      Note("closed by the caller before a shell");
      return false;
    }
  }
  return true;
}

void SshSession::Relay(Pump& pump, ssh_event event) {
  // The caller's bytes both ways, at most kBufferBytes held each way.
  std::string to_board, to_caller;
  char buffer[kBufferBytes];
  bool board_done = false;  // the board hung up or went away
  auto drain_until = Clock::time_point::max();
  while (!stop_) {
    while (to_board.size() < kBufferBytes) {
      const int n = ssh_channel_read_nonblocking(
          pump.channel, buffer, static_cast<uint32_t>(kBufferBytes - to_board.size()), 0);
      if (n <= 0) break;
      to_board.append(buffer, static_cast<std::size_t>(n));
    }
    while (!to_board.empty()) {
      const ssize_t n = ::send(pump_fd_, to_board.data(), to_board.size(), MSG_NOSIGNAL);
      if (n <= 0) {
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
          board_done = true;
          to_board.clear();
        }
        break;
      }
      to_board.erase(0, static_cast<std::size_t>(n));
    }
    while (!board_done && to_caller.size() < kBufferBytes) {
      const ssize_t n = ::recv(pump_fd_, buffer, kBufferBytes - to_caller.size(), 0);
      if (n > 0) {
        to_caller.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        board_done = true;
        drain_until = Clock::now() + kDrainBound;
      }
      break;
    }
    if (!to_caller.empty()) {
      // No more than the caller's window takes: the rest waits here.
      const std::size_t size =
          std::min<std::size_t>(to_caller.size(), ssh_channel_window_size(pump.channel));
      if (size > 0) {
        const int n =
            ssh_channel_write(pump.channel, to_caller.data(), static_cast<uint32_t>(size));
        if (n == SSH_ERROR) return;
        to_caller.erase(0, static_cast<std::size_t>(n));
      }
    }
    if (ssh_channel_is_closed(pump.channel) || ssh_channel_is_eof(pump.channel) ||
        (ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0) {
      // The caller is gone. What he sent last still reaches the board, as far as it takes it.
      if (!to_board.empty())
        ::send(pump_fd_, to_board.data(), to_board.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      return;
    }
    if (board_done && (to_caller.empty() || Clock::now() >= drain_until)) {
      ssh_blocking_flush(session_, MillisecondsUntil(Clock::now() + kDrainBound));
      return;
    }
    // Wait for the caller, the board, or room on the board's side.
    const short wanted =
        static_cast<short>((board_done || to_caller.size() >= kBufferBytes ? 0 : POLLIN) |
                           (to_board.empty() ? 0 : POLLOUT));
    if (!Turn(event, session_, wake_fd_, pump_fd_, wanted, kPollMilliseconds)) return;
  }
}

void SshSession::Run() {
  Pump pump{this};
  const auto deadline = Clock::now() + std::chrono::seconds(handshake_seconds_);
  if (board_fd_ < 0 || wake_fd_ < 0) Note("no stream for the board");
  const bool connected = board_fd_ >= 0 && wake_fd_ >= 0 && KeyExchange(pump);
  ssh_event event = connected ? ssh_event_new() : nullptr;
  const bool polled = event != nullptr && ssh_event_add_session(event, session_) == SSH_OK;
  if (connected && !polled) Note("no event loop");
  if (polled && OpenShell(pump, event, deadline)) {
    if (handshake_over_) handshake_over_();
    handshake_over_ = nullptr;
    state_ = State::kOpen;
    if (state_changed_) state_changed_();
    Relay(pump, event);
  }
  if (handshake_over_) handshake_over_();

  // The board reads the end of the stream as the caller's carrier dropping.
  if (pump_fd_ >= 0) ::close(pump_fd_);
  pump_fd_ = -1;
  if (event != nullptr) {
    ssh_event_remove_session(event, session_);
    ssh_event_free(event);
  }
  if (pump.channel != nullptr) {
    ssh_channel_send_eof(pump.channel);
    ssh_channel_close(pump.channel);
    ssh_channel_free(pump.channel);
  }
  if (connected) ssh_disconnect(session_);
  ssh_free(session_);
  session_ = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (socket_fd_ >= 0) ::close(socket_fd_);
    socket_fd_ = -1;
  }
  state_ = State::kClosed;
  if (state_changed_) state_changed_();
}

}  // namespace netmodem
