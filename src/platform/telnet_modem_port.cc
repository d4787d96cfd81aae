#include "platform/telnet_modem_port.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/ssh_session.h"

namespace platform {

namespace {

constexpr std::size_t kOutputLimit = 256 * 1024;
constexpr std::size_t kInputLimit = 64 * 1024;
constexpr int kSocketSendBuffer = 64 * 1024;
constexpr std::size_t kReadChunk = 4096;
constexpr int kReadsPerPump = 16;
constexpr int kAcceptsPerPump = 16;
constexpr std::size_t kMaxFarewells = 8;
constexpr double kHangUpDrainSeconds = 5;
constexpr double kTurnAwaySeconds = 2;
// A child's output waiting for the caller's socket, past which its terminal
// is not read.
constexpr std::size_t kRelayBacklog = 64 * 1024;
// After the child's end, how long its last output may wait for more of it.
constexpr int kDrainQuietMs = 50;
constexpr double kListenerRestSeconds = 0.05;
// The board's output gathers until it has written this much, until the board
// looks for input twice without writing in between (it waits at a prompt),
// or until its oldest byte has waited this long: a display goes out in few
// large sends, a prompt at once.
constexpr std::size_t kSendAt = 16 * 1024;
constexpr double kHoldSeconds = 0.005;
// Past this much unsent the board waits for the caller (Backlogged).
constexpr std::size_t kBacklog = 64 * 1024;
// The listener and the caller's socket are polled no more often than this.
constexpr double kPollSeconds = 0.001;

// How often a wait looks at SSH callers in their handshake.
constexpr double kHandshakeLookSeconds = 0.005;

// How long a telnet call waits for its client to tell its terminal type.
constexpr double kTerminalTypeSeconds = 0.2;

constexpr std::string_view kBusyText = "\r\nThe line is busy. Please call again later.\r\n";
constexpr std::string_view kNoAnswerText = "\r\nNo answer. Please call again later.\r\n";

void CloseSocket(int fd) {
  if (fd >= 0) ::close(fd);
}

// Sends what the socket takes now. False when the connection is broken.
template <typename Queue>
bool SendSome(int fd, Queue& out) {
  while (!out.empty()) {
    const std::string_view bytes = out.view();
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      out.Consume(static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      return sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  return true;
}

// The peer has shut its side or the connection failed, seen without reading.
bool PeerGone(int fd) {
  pollfd p{fd, static_cast<short>(POLLRDHUP), 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// The TCP port a socket is bound to, or -1.
int LocalPort(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return -1;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return -1;
}

// The listening sockets this run was started with, as a service manager
// passes them (LISTEN_FDS sockets from descriptor 3 on, LISTEN_PID naming this
// process when it is set), in their order; a descriptor that is no listening
// stream socket is -1. Read once: the variables are then removed, so that
// child programs do not see them.
std::vector<int> TakeInheritedSockets() {
  std::vector<int> found;
  const char* count_text = std::getenv("LISTEN_FDS");
  if (count_text == nullptr) return found;
  const char* pid_text = std::getenv("LISTEN_PID");
  if (pid_text != nullptr && std::atol(pid_text) != static_cast<long>(::getpid())) return found;
  const int count = std::atoi(count_text);
  constexpr int kFirst = 3;
  for (int fd = kFirst; fd < kFirst + std::min(count, 64); ++fd) {
    int listening = 0, type = 0;
    socklen_t size = sizeof listening;
    const bool is_listener = ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening;
    size = sizeof type;
    found.push_back(is_listener && ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 &&
                            type == SOCK_STREAM
                        ? fd
                        : -1);
  }
  ::unsetenv("LISTEN_FDS");
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDNAMES");
  return found;
}

// Of the inherited sockets, the one bound to `port`, or for port 0 the one in
// place `index`; -1 when there is none. The one taken is made non-blocking and
// is not passed on to child programs.
int TakeInherited(std::vector<int>& sockets, int port, std::size_t index) {
  int* chosen = nullptr;
  for (int& fd : sockets) {
    if (fd >= 0 && port != 0 && LocalPort(fd) == port) {
      chosen = &fd;
      break;
    }
  }
  if (port == 0 && index < sockets.size() && sockets[index] >= 0) chosen = &sockets[index];
  if (chosen == nullptr) return -1;
  const int fd = *chosen;
  *chosen = -1;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

// A new listening socket on HOST:PORT, non-blocking; -1 with errno set.
int BindListener(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0) {
    errno = EADDRNOTAVAIL;
    return -1;
  }
  int error = EADDRNOTAVAIL;
  int listener = -1;
  for (addrinfo* a = found; a != nullptr && listener < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 16) == 0) {
      listener = fd;
    } else {
      error = errno;
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  if (listener < 0) errno = error;
  return listener;
}

// The web terminal's folder: `configured`, else VEKO_WEB_DIR from the
// environment, else the one the board was built with.
std::string WebDir(const std::string& configured) {
  if (!configured.empty()) return configured;
  const char* from_environment = std::getenv("VEKO_WEB_DIR");
  if (from_environment != nullptr && *from_environment != '\0') return from_environment;
  return VEKO_WEB_DIR;
}

// The listening socket to poll for a way; a web listener's is served by its
// own thread (-1: left out of the poll).
int PolledFd(const Listener& where, int fd) { return where.kind == Listener::Kind::kWeb ? -1 : fd; }

// The caller's numeric address and port, "HOST:PORT" ("[v6]:PORT").
std::string PeerText(const sockaddr_storage& address, socklen_t size) {
  char host[NI_MAXHOST] = "";
  char port[NI_MAXSERV] = "";
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), size, host, sizeof host, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return "unknown";
  }
  const std::string h = host;
  return (h.find(':') != std::string::npos ? "[" + h + "]" : h) + ":" + port;
}

}  // namespace

void TelnetModemPort::OutQueue::Consume(std::size_t count) {
  head_ += std::min(count, size());
  if (head_ == bytes_.size()) {
    clear();
  } else if (head_ >= kSendAt && head_ >= bytes_.size() / 2) {
    bytes_.erase(0, head_);  // now and then, not at every send
    head_ = 0;
  }
}

TelnetModemPort::TelnetModemPort(std::string host, int port, HayesOptions modem)
    : TelnetModemPort({Listener{Listener::Kind::kTelnet, std::move(host), port}}, std::move(modem), {}) {}

TelnetModemPort::TelnetModemPort(std::vector<Listener> listeners, HayesOptions modem, NetworkOptions options)
    : options_(std::move(options)), modem_(std::move(modem)) {
  for (Listener& listener : listeners) {
    Way way;
    way.where = std::move(listener);
    ways_.push_back(std::move(way));
  }
}

TelnetModemPort::~TelnetModemPort() {
  // Let the caller's last screen go out, for a moment at most.
  const double now = Now();
  if (call_.fd >= 0) {
    if (codec_) call_.out += codec_->TakeNetwork();
    SayGoodbye(std::move(call_), "", kTurnAwaySeconds, now);
    call_ = {};
  }
  for (Connection& c : farewells_) c.deadline = std::min(c.deadline, now + kTurnAwaySeconds);
  while (!farewells_.empty()) {
    PumpFarewells(Now());
    if (farewells_.empty()) break;
    std::vector<pollfd> fds;
    for (const Connection& c : farewells_) {
      fds.push_back({c.fd, static_cast<short>(c.out.empty() ? POLLIN : POLLIN | POLLOUT), 0});
    }
    ::poll(fds.data(), fds.size(), 50);
  }
  handshakes_.clear();
  for (Way& way : ways_) {
    way.ssh.reset();
    way.web.reset();
    CloseSocket(way.fd);
  }
}

void TelnetModemPort::CloseConnection(Connection& connection) {
  if (connection.ssh) {
    connection.ssh.reset();  // closes its stream, drops the caller
  } else if (connection.web) {
    connection.web.reset();  // closes its stream, drops the caller
  } else {
    CloseSocket(connection.fd);
  }
  connection.fd = -1;
}

double TelnetModemPort::Now() { return MonotonicSeconds(); }

int TelnetModemPort::BoundPort(std::size_t listener) const {
  if (listener >= ways_.size() || ways_[listener].fd < 0) return 0;
  return std::max(LocalPort(ways_[listener].fd), 0);
}

std::string TelnetModemPort::SshFingerprint() const {
  for (const Way& way : ways_) {
    if (way.ssh) return way.ssh->fingerprint();
  }
  return {};
}

bool TelnetModemPort::Listen() {
  std::vector<int> inherited = TakeInheritedSockets();
  for (std::size_t i = 0; i < ways_.size(); ++i) {
    Way& way = ways_[i];
    if (way.fd >= 0) continue;
    way.fd = TakeInherited(inherited, way.where.port, i);
    way.inherited = way.fd >= 0;
    if (way.fd < 0) way.fd = BindListener(way.where.host, way.where.port);
    if (way.fd < 0) return false;
  }
  for (Way& way : ways_) {
    if (way.where.kind != Listener::Kind::kSsh || way.ssh) continue;
    SshListener::Options ssh;
    ssh.host_key_path = options_.ssh_host_key;
    std::string error;
    way.ssh = SshListener::Create(way.fd, ssh, error);
    if (!way.ssh) {
      open_error_ = error;
      errno = EINVAL;
      return false;
    }
  }
  for (Way& way : ways_) {
    if (way.where.kind != Listener::Kind::kWeb || way.web) continue;
    WebListener::Options web;
    web.web_dir = WebDir(options_.web_dir);
    std::string error;
    way.web = WebListener::Create(way.fd, web, error);
    if (!way.web) {
      open_error_ = error;
      errno = EINVAL;
      return false;
    }
  }
  listening_ = true;
  return true;
}

bool TelnetModemPort::Open(const LineSettings& settings) {
  stalled_caller_seconds_ = settings.stalled_caller_seconds;
  open_error_.clear();
  if (!listening_ && !Listen()) return false;
  channel_open_ = true;
  const double now = Now();
  Pump(now, true);
  modem_.BoardOpened(now);
  return true;
}

void TelnetModemPort::Close() { channel_open_ = false; }

bool TelnetModemPort::Write(std::string_view bytes) {
  if (!channel_open_) {
    errno = EBADF;
    return false;
  }
  const double now = Now();
  modem_.FromBoard(bytes, now);
  Settle(now);
  wrote_since_read_ = true;
  // The first write after a quiet spell goes at once; a run of writes
  // gathers.
  const bool after_quiet = now - last_write_at_ >= kHoldSeconds;
  last_write_at_ = now;
  if (call_.fd >= 0 && (call_.out.size() >= kSendAt || after_quiet)) Send(now);
  return true;
}

bool TelnetModemPort::WriteEscape(std::string_view sequence) {
  if (!channel_open_ || !modem_.OnLine()) return Write(sequence);
  const double now = Now();
  Pump(now, false);
  modem_.EscapeNow();
  Settle(now);
  return true;
}

std::string TelnetModemPort::ReadAvailable() {
  if (!channel_open_) return {};
  const double now = Now();
  Pump(now, !wrote_since_read_);  // looking again, having written nothing: it waits
  wrote_since_read_ = false;
  return modem_.TakeForBoard(now);
}

bool TelnetModemPort::CarrierAsSeen() {
  if (!channel_open_) return false;
  return modem_.Carrier(Now());
}

bool TelnetModemPort::Carrier() {
  if (!channel_open_) return false;
  const double now = Now();
  Pump(now, false);
  return modem_.Carrier(now);
}

void TelnetModemPort::PrepareWait(WaitSet& set) {
  if (!channel_open_) return;
  const double now = Now();
  wrote_since_read_ = false;
  last_poll_ = 0;  // the next look polls the sockets
  if (call_.fd >= 0 && !call_.out.empty()) Send(now);
  if (call_.fd >= 0) {
    set.Add(call_.fd, modem_.PendingForBoard() < kInputLimit, !call_.out.empty());
    if (!call_.out.empty() && stalled_caller_seconds_ > 0 && blocked_since_ > 0) {
      set.Within(blocked_since_ + stalled_caller_seconds_ - now);
    }
    if (codec_ && !call_ringing_ && !codec_->TerminalTypeSettled()) set.Within(terminal_type_by_ - now);
  }
  for (const Way& way : ways_) {
    if (way.web) {
      set.Read(way.web->CallsDescriptor());
    } else if (!(way.inherited && call_served_)) {
      set.Read(way.fd);
    }
  }
  // An SSH caller's handshake runs on his session's thread, which tells
  // nobody when his shell opens: it is looked at now and then.
  if (!handshakes_.empty()) set.Within(kHandshakeLookSeconds);
  for (const Connection& c : farewells_) {
    set.Add(c.fd, true, !c.out.empty());
    set.Within(c.deadline - now);
  }
  if (const double timer = modem_.SecondsToTimer(now); timer >= 0) set.Within(timer);
}

void TelnetModemPort::Flush() {
  if (channel_open_ && call_.fd >= 0 && !call_.out.empty()) Send(Now());
}

bool TelnetModemPort::Backlogged(int wait_ms) {
  // Once past the backlog the board waits until half of it has gone, so that
  // a display waits a few times for large sends, not once a line.
  if (!channel_open_ || call_.fd < 0) return backlogged_ = false;
  if (!backlogged_ && call_.out.size() < kBacklog) return false;
  backlogged_ = true;
  pollfd p{call_.fd, POLLOUT, 0};
  ::poll(&p, 1, wait_ms);
  Pump(Now(), true);
  backlogged_ = call_.fd >= 0 && call_.out.size() >= kBacklog / 2;
  return backlogged_;
}

void TelnetModemPort::Pump(double now, bool flush) {
  // While the board writes (a display), its looks for input between the
  // lines poll the sockets only now and then.
  if (flush || !wrote_since_read_ || now - last_poll_ >= kPollSeconds) {
    last_poll_ = now;
    pollfd fds[kMostListeners + 1];
    nfds_t count = 0;
    fds[count++] = {call_.fd, static_cast<short>(POLLIN | POLLRDHUP), 0};
    for (std::size_t i = 0; i < ways_.size() && i < kMostListeners; ++i) {
      fds[count++] = {PolledFd(ways_[i].where, ways_[i].fd), POLLIN, 0};
    }
    if (::poll(fds, count, 0) > 0) {
      // The caller first: one who hung up just before the next one dialled
      // is gone before the next one is looked at.
      if (call_.fd >= 0 && fds[0].revents != 0) ReadCaller(now);
      for (nfds_t i = 1; i < count; ++i) {
        if (fds[i].revents != 0) AcceptOn(ways_[i - 1], now);
      }
    }
  }
  ServeHandshakes(now);
  modem_.Tick(now);
  Settle(now);
  if (call_.fd >= 0 && !call_.out.empty() &&
      (flush || call_.out.size() >= kSendAt || now - out_since_ >= kHoldSeconds)) {
    Send(now);
  }
  if (!farewells_.empty()) PumpFarewells(now);
}

void TelnetModemPort::Send(double now) {
  const std::size_t before = call_.out.size();
  if (!SendSome(call_.fd, call_.out)) {
    LoseCall();
    return;
  }
  if (call_.out.empty()) {
    blocked_since_ = 0;
  } else if (call_.out.size() < before || blocked_since_ == 0) {
    blocked_since_ = now;  // the caller is reading, or has just stopped
  } else if (stalled_caller_seconds_ > 0 && now - blocked_since_ >= stalled_caller_seconds_) {
    LoseCall();  // has read nothing for all that time: as good as gone
  }
}

void TelnetModemPort::AcceptCallers(double now) {
  for (Way& way : ways_) AcceptOn(way, now);
}

void TelnetModemPort::AcceptOn(Way& way, double now) {
  // One run serves one call. Once it is over, with the listener held by
  // whoever starts the next run, the next callers wait in its backlog for
  // that run instead of hearing that the line is busy.
  if (way.web) return;  // its thread accepts; the calls come in ServeWebCalls
  if (way.inherited && call_served_) return;
  for (int i = 0; i < kAcceptsPerPump; ++i) {
    if (way.ssh) {
      // The handshake runs on the session's own thread; the caller rings
      // once his shell is open (ServeHandshakes).
      std::string turned_away;
      std::unique_ptr<SshSession> session = way.ssh->Accept(&turned_away);
      if (session) {
        handshakes_.push_back(std::move(session));
      } else if (turned_away.empty()) {
        return;  // none waiting
      }
      continue;
    }
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    const int fd = ::accept4(way.fd, reinterpret_cast<sockaddr*>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // none waiting (or out of descriptors: try at the next pump)
    Connection caller;
    caller.fd = fd;
    if (call_.fd >= 0) {
      TurnAwayBusy(std::move(caller), Listener::Kind::kTelnet, PeerText(address, size), now);
      continue;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketSendBuffer, sizeof kSocketSendBuffer);
    call_peer_ = PeerText(address, size);
    TakeCall(std::move(caller), Listener::Kind::kTelnet);
    codec_ = std::make_unique<TelnetCodec>();
    codec_->Start(options_.charset == CharsetSetting::kAuto);
    terminal_type_by_ = now + kTerminalTypeSeconds;
    call_.out += codec_->TakeNetwork();
    Send(now);
    ServeHandshakes(now);
  }
}

void TelnetModemPort::RingWhenDue(double now) {
  if (call_.fd < 0 || call_ringing_) return;
  // A telnet call waits for its terminal type, or until it has not come in
  // time; any call waits while the board is not waiting for one, unless the
  // modem is off hook: then he hears the line is busy.
  if (codec_ && !codec_->TerminalTypeSettled() && now < terminal_type_by_) return;
  if (!awaiting_call_ && !modem_.OffHook()) return;
  call_ringing_ = true;
  if (!modem_.IncomingCall(now)) {
    if (call_.web) call_.web->TurnAway();
    TurnAwayBusy(std::move(call_), call_kind_, call_peer_, now);
    call_ = {};
    codec_.reset();
    return;
  }
  const Charset charset = call_kind_ == Listener::Kind::kWeb ? Charset::kUtf8  // the page's terminal
                          : call_.ssh ? ChooseCharset(options_.charset, call_.ssh->terminal_type())
                                      : ChooseCharset(options_.charset, codec_->TerminalType());
  encoder_ = CharsetEncoder(charset);
  decoder_ = CharsetDecoder(charset);
}

void TelnetModemPort::ServeHandshakes(double now) {
  ServeWebCalls(now);
  for (std::size_t i = 0; i < handshakes_.size();) {
    const SshSession::State state = handshakes_[i]->state();
    if (state == SshSession::State::kHandshake) {
      ++i;
      continue;
    }
    std::unique_ptr<SshSession> session = std::move(handshakes_[i]);
    handshakes_.erase(handshakes_.begin() + static_cast<std::ptrdiff_t>(i));
    if (state != SshSession::State::kOpen) {  // gone before his shell opened
      constexpr std::size_t kMostNotes = 16;
      if (notes_.size() < kMostNotes) {
        const std::string why = session->notes();
        notes_.push_back("SSH from " + session->peer() + " dropped: " + (why.empty() ? "no shell" : why));
      }
      continue;
    }
    Connection caller;
    caller.fd = session->fd();
    caller.ssh = std::move(session);
    if (call_.fd >= 0) {
      const std::string peer = caller.ssh->peer();
      TurnAwayBusy(std::move(caller), Listener::Kind::kSsh, peer, now);
      continue;
    }
    call_peer_ = caller.ssh->peer();
    TakeCall(std::move(caller), Listener::Kind::kSsh);
  }
  RingWhenDue(now);
}

void TelnetModemPort::ServeWebCalls(double now) {
  for (Way& way : ways_) {
    if (!way.web) continue;
    if (way.inherited && call_served_) way.web->StopAccepting();
    for (std::unique_ptr<WebCall>& call : way.web->TakeCalls()) {
      Connection caller;
      caller.fd = call->fd();
      caller.web = std::move(call);
      if (call_.fd >= 0) {
        caller.web->TurnAway();
        const std::string peer = caller.web->peer();
        TurnAwayBusy(std::move(caller), Listener::Kind::kWeb, peer, now);
        continue;
      }
      call_peer_ = caller.web->peer();
      TakeCall(std::move(caller), Listener::Kind::kWeb);
    }
  }
}

void TelnetModemPort::TakeCall(Connection caller, Listener::Kind kind) {
  call_ = std::move(caller);
  call_kind_ = kind;
  call_ringing_ = false;
  codec_.reset();
  encoder_ = CharsetEncoder(Charset::kCp437);
  decoder_ = CharsetDecoder(Charset::kCp437);
}

void TelnetModemPort::AwaitCall(bool waiting) {
  awaiting_call_ = waiting;
  if (waiting && channel_open_) Pump(Now(), true);
}

std::vector<std::string> TelnetModemPort::TakeLineNotes() {
  std::vector<std::string> notes;
  notes.swap(notes_);
  return notes;
}

void TelnetModemPort::ToCaller(std::string_view bytes) {
  if (codec_) codec_->MoveNetworkTo(call_.out);
  if (encoder_.charset() != Charset::kCp437) {
    // UTF-8 has no 0xFF byte: nothing for a telnet codec to escape.
    encoder_.Encode(bytes, call_.out.back());
  } else if (!codec_ || codec_->PassesUnchanged(bytes)) {
    call_.out += bytes;
  } else {
    ToNetwork(bytes);
  }
}

std::string TelnetModemPort::FromNetwork(std::string_view bytes) {
  if (!codec_) return std::string(bytes);
  codec_->FromNetwork(bytes);
  return codec_->TakeData();
}

void TelnetModemPort::ToNetwork(std::string_view bytes) {
  if (!codec_) {
    call_.out += bytes;
    return;
  }
  codec_->FromBoard(bytes);
  call_.out += codec_->TakeNetwork();
}

std::string TelnetModemPort::CallOrigin() const {
  if (call_.fd < 0) return {};
  return "Via " + std::string(KindName(call_kind_)) + " from " + call_peer_;
}

WindowSize TelnetModemPort::CallerWindow() const { return ReportedWindow().value_or(WindowSize()); }

std::optional<WindowSize> TelnetModemPort::ReportedWindow() const {
  if (call_.ssh && call_.ssh->window_changes() > 0) return call_.ssh->window();
  if (call_.web && call_.web->window_changes() > 0) return call_.web->window();
  if (codec_ && codec_->WindowColumns() > 0) return WindowSize{codec_->WindowColumns(), codec_->WindowRows()};
  return std::nullopt;
}

void TelnetModemPort::ReadCaller(double now) {
  char buffer[kReadChunk];
  for (int i = 0; i < kReadsPerPump && call_.fd >= 0; ++i) {
    if (modem_.PendingForBoard() >= kInputLimit) {
      // The board is behind: leave the rest in the socket, but notice a
      // caller who has hung up.
      if (PeerGone(call_.fd)) LoseCall();
      return;
    }
    const ssize_t got = ::recv(call_.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
      const std::string keys = FromNetwork(std::string_view(buffer, static_cast<std::size_t>(got)));
      if (encoder_.charset() == Charset::kCp437) {
        modem_.FromCaller(keys);
      } else {
        modem_.FromCaller(decoder_.Decode(keys));
      }
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      LoseCall();  // end of stream or a broken connection
    }
  }
}

void TelnetModemPort::LoseCall() {
  if (modem_.Connected()) call_served_ = true;
  CloseConnection(call_);
  call_ = {};
  blocked_since_ = 0;
  codec_.reset();
  modem_.RemoteHangup();
}

void TelnetModemPort::Settle(double now) {
  if (call_.fd < 0) {
    modem_.ConsumeForCaller();
    modem_.TakeRelease();
    return;
  }
  if (call_.out.empty()) out_since_ = now;
  ToCaller(modem_.PendingForCaller());
  modem_.ConsumeForCaller();
  switch (modem_.TakeRelease()) {
    case HayesEmulator::Release::kNone:
      break;
    case HayesEmulator::Release::kHungUp:
      call_served_ = true;
      SayGoodbye(std::move(call_), "", kHangUpDrainSeconds, now);
      call_ = {};
      codec_.reset();
      return;
    case HayesEmulator::Release::kNoAnswer:
      SayGoodbye(std::move(call_), kNoAnswerText, kTurnAwaySeconds, now);
      call_ = {};
      codec_.reset();
      return;
    case HayesEmulator::Release::kBusy:
      TurnAwayBusy(std::move(call_), call_kind_, call_peer_, now);
      call_ = {};
      codec_.reset();
      return;
  }
  // Past what the board waits for (Backlogged) only a board that does not
  // wait can go: then the caller is dropped.
  if (call_.out.size() > kOutputLimit) LoseCall();
}

void TelnetModemPort::TurnAwayBusy(Connection connection, Listener::Kind kind, const std::string& peer,
                                   double now) {
  constexpr std::size_t kMostNotes = 16;
  if (notes_.size() < kMostNotes) {
    notes_.push_back("Busy: " + std::string(KindName(kind)) + " caller from " + peer + " turned away");
  }
  SayGoodbye(std::move(connection), kBusyText, kTurnAwaySeconds, now);
}

void TelnetModemPort::SayGoodbye(Connection connection, std::string_view text, double seconds,
                                 double now) {
  connection.out += text;
  connection.deadline = now + seconds;
  if (farewells_.size() >= kMaxFarewells) {
    CloseConnection(farewells_.front());
    farewells_.erase(farewells_.begin());
  }
  farewells_.push_back(std::move(connection));
  PumpFarewells(now);
}

void TelnetModemPort::PumpFarewells(double now) {
  char discard[kReadChunk];
  for (std::size_t i = 0; i < farewells_.size();) {
    Connection& c = farewells_[i];
    bool done = !SendSome(c.fd, c.out);
    if (!done && c.out.empty() && !c.write_shut) {
      if (c.ssh) {
        c.ssh->Hangup();
      } else if (c.web) {
        c.web->Hangup();
      } else {
        ::shutdown(c.fd, SHUT_WR);
      }
      c.write_shut = true;
    }
    // Whatever the caller still sends is read and dropped, so that closing
    // does not reset the connection before our last bytes are taken.
    for (int reads = 0; !done && reads < kReadsPerPump; ++reads) {
      const ssize_t got = ::recv(c.fd, discard, sizeof discard, MSG_DONTWAIT);
      if (got > 0) continue;
      if (got < 0 && errno == EINTR) continue;
      // At the caller's end of stream only what is still unsent keeps it.
      if (got == 0 ? c.out.empty() : (errno != EAGAIN && errno != EWOULDBLOCK)) done = true;
      break;
    }
    if (c.ssh && c.ssh->state() == SshSession::State::kClosed) done = true;
    if (done || now >= c.deadline) {
      CloseConnection(c);
      farewells_.erase(farewells_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// The relay: the caller's bytes go through the codec to the child's end of
// its line (its terminal's master, or a transfer's channel), the child's
// output to the caller with 0xFF doubled. The modem sees none of it. Once the
// caller is gone, the child's output is read and dropped, so that it never
// blocks on a full line while it is being ended.
class TelnetModemPort::ChildLine : public LineLoan {
 public:
  ChildLine(TelnetModemPort& port, bool binary) : port_(port), binary_(binary) {
    connected_ = port_.call_.fd >= 0 && port_.modem_.Carrier(Now());
    if (connected_ && binary_ && port_.codec_) {
      port_.codec_->SetBinary(true);
      ToCaller();
    }
  }
  ~ChildLine() override {
    if (connected_ && binary_ && port_.codec_) {
      port_.codec_->SetBinary(false);
      ToCaller();
    }
  }

  int ChildDescriptor() const override { return -1; }
  bool Carrier() override { return connected_; }
  std::optional<WindowSize> Window() const override { return window_; }

  void Serve(int terminal, int wake, int timeout_ms) override {
    constexpr nfds_t kMostFds = kMostListeners + 3;
    pollfd fds[kMostFds];
    nfds_t count = 0;
    if (connected_) {
      short events = POLLRDHUP;
      if (to_child_.size() < kInputLimit) events |= POLLIN;
      if (!port_.call_.out.empty()) events |= POLLOUT;
      fds[count++] = {port_.call_.fd, events, 0};
    }
    // Left out while its output waits for the caller: a terminal whose
    // child side is closed would else wake the poll at once, again and again.
    if (terminal >= 0 && !terminal_ended_ && !Backlogged()) {
      fds[count++] = {terminal, static_cast<short>(to_child_.empty() ? POLLIN : POLLIN | POLLOUT), 0};
    }
    const bool watch_listeners = Now() >= listener_rest_until_;
    const nfds_t first_listener = count;
    for (const Way& way : port_.ways_) {
      if (watch_listeners && count + 1 < kMostFds) fds[count++] = {PolledFd(way.where, way.fd), POLLIN, 0};
    }
    const nfds_t listeners = count - first_listener;
    if (wake >= 0) fds[count++] = {wake, POLLIN, 0};
    // SSH callers in their handshake, and browsers that have called (on the
    // web listener's thread), are looked at now and then.
    const bool web = std::any_of(port_.ways_.begin(), port_.ways_.end(), [](const Way& w) { return w.web != nullptr; });
    if (!port_.handshakes_.empty() || web) timeout_ms = std::min(timeout_ms, 50);
    ::poll(fds, count, timeout_ms);

    FromCaller();
    FromChild(terminal);
    ToChild(terminal);
    ToCaller();
    const double now = Now();
    port_.AcceptCallers(now);
    port_.ServeHandshakes(now);
    port_.PumpFarewells(now);
    // Callers the accept could not take (out of descriptors, or more than
    // one pump takes) would wake every poll at once: look again in a moment.
    if (listeners > 0 && ::poll(fds + first_listener, listeners, 0) > 0) {
      listener_rest_until_ = now + kListenerRestSeconds;
    }
  }

  void Drain(int terminal) override {
    // Linux hands out what the child wrote before it tells (EIO) that the
    // child's side is closed; a grandchild may still hold it open, so a
    // quiet moment ends the drain too.
    const double until = Now() + kHangUpDrainSeconds;
    while (connected_ && !terminal_ended_ && Now() < until) {
      const std::size_t before = from_child_;
      Serve(terminal, -1, kDrainQuietMs);
      if (from_child_ == before && !Backlogged()) break;
    }
  }

 private:
  // What the relay moves in one read, either way.
  static constexpr std::size_t kChunk = 64 * 1024;

  bool Backlogged() const { return connected_ && port_.call_.out.size() >= kRelayBacklog; }

  void FromCaller() {
    char* const buffer = chunk_.data();
    for (int i = 0; i < kReadsPerPump && connected_; ++i) {
      if (to_child_.size() >= kInputLimit) {
        // The child is not reading: leave the rest in the socket, but notice
        // a caller who has hung up.
        if (PeerGone(port_.call_.fd)) Lose();
        return;
      }
      const ssize_t got = ::recv(port_.call_.fd, buffer, chunk_.size(), MSG_DONTWAIT);
      if (got > 0) {
        AcknowledgeAtOnce();
        to_child_ += port_.FromNetwork(std::string_view(buffer, static_cast<std::size_t>(got)));
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
      } else {
        Lose();
      }
    }
  }

  void FromChild(int terminal) {
    if (terminal < 0) return;
    char* const buffer = chunk_.data();
    for (int i = 0; i < kReadsPerPump && !terminal_ended_ && !Backlogged(); ++i) {
      const ssize_t got = ::read(terminal, buffer, chunk_.size());
      if (got > 0) {
        from_child_ += static_cast<std::size_t>(got);
        if (!connected_) continue;
        ToNetwork(std::string_view(buffer, static_cast<std::size_t>(got)));
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
      } else {
        // EIO from a terminal, the end of a channel: nobody holds the
        // child's side any more.
        terminal_ended_ = true;
      }
    }
  }

  // The child's bytes onto the caller's connection: over telnet with every
  // 0xFF doubled, after what the codec has to send first (its answers). That
  // is all the codec would do with them (the board never starts a
  // compressed stream), done here in one pass: in a transfer 0xFF is as
  // likely as any byte, so the loop has no branch on it.
  void ToNetwork(std::string_view bytes) {
    OutQueue& queue = port_.call_.out;
    if (!port_.codec_) {
      queue += bytes;
      return;
    }
    queue += port_.codec_->TakeNetwork();
    std::string& out = queue.back();  // appended to in place
    const std::size_t before = out.size();
    out.resize(before + 2 * bytes.size());
    char* to = out.data() + before;
    for (const char c : bytes) {
      to[0] = c;
      to[1] = c;
      to += 1 + (c == '\xff');
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
  }

  // What the caller sent is acknowledged at once, not up to 40 ms later with
  // the board's next bytes: a client that holds back its short sends till
  // the last is acknowledged (telnet without TCP_NODELAY, as ztelnet runs
  // it) would else wait that long at each pause of an upload. Linux asks for
  // it again after each read; a caller on another kind of stream has none.
  void AcknowledgeAtOnce() {
    if (!quick_acks_) return;
    const int on = 1;
    if (::setsockopt(port_.call_.fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on) != 0) quick_acks_ = false;
  }

  // A write to the child's end: a socket's without SIGPIPE when the child has
  // closed it, a terminal's as it is.
  ssize_t PutToChild(int terminal, std::string_view bytes) {
    if (child_end_is_socket_) {
      const ssize_t put = ::send(terminal, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (put >= 0 || errno != ENOTSOCK) return put;
      child_end_is_socket_ = false;
    }
    return ::write(terminal, bytes.data(), bytes.size());
  }

  void ToChild(int terminal) {
    if (!connected_ || terminal_ended_ || terminal < 0) to_child_.clear();
    while (!to_child_.empty()) {
      const ssize_t put = PutToChild(terminal, to_child_);
      if (put > 0) {
        to_child_.erase(0, static_cast<std::size_t>(put));
      } else if (put < 0 && errno == EINTR) {
        continue;
      } else {
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) to_child_.clear();
        return;
      }
    }
  }

  void ToCaller() {
    if (!connected_) return;
    OutQueue& out = port_.call_.out;
    if (port_.codec_) out += port_.codec_->TakeNetwork();
    const std::size_t before = out.size();
    if (!SendSome(port_.call_.fd, out)) {
      Lose();
      return;
    }
    // A caller whose socket takes nothing for the stall time is as good as
    // gone, as at the board's own output: else the child would wait on its
    // full line for ever.
    const double now = Now();
    if (out.empty()) {
      stalled_since_ = 0;
    } else if (out.size() < before || stalled_since_ == 0) {
      stalled_since_ = now;
    } else if (port_.stalled_caller_seconds_ > 0 && now - stalled_since_ >= port_.stalled_caller_seconds_) {
      Lose();
    }
  }

  void Lose() {
    port_.LoseCall();
    connected_ = false;
    to_child_.clear();
  }

  TelnetModemPort& port_;
  const bool binary_;
  const std::optional<WindowSize> window_ = port_.ReportedWindow();
  bool connected_ = false;
  bool terminal_ended_ = false;
  std::size_t from_child_ = 0;  // bytes read from the child's terminal
  double listener_rest_until_ = 0;
  std::string to_child_;
  bool child_end_is_socket_ = true;  // till a send says otherwise
  bool quick_acks_ = true;           // till the caller's stream refuses them
  double stalled_since_ = 0;         // since when the caller's socket takes nothing; 0: it does
  std::vector<char> chunk_ = std::vector<char>(kChunk);
};

std::unique_ptr<LineLoan> TelnetModemPort::LendToChild(bool binary) {
  if (!listening_) return nullptr;
  if (call_.fd >= 0 && !call_.out.empty()) Send(Now());
  return std::make_unique<ChildLine>(*this, binary);
}

}  // namespace platform
