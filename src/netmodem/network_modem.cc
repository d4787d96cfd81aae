#include "netmodem/network_modem.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>

#include "netmodem/child_line.h"
#include "netmodem/listen_socket.h"
#include "netmodem/source_module.h"
#include "netmodem/telnet_source.h"
#include "platform/clock.h"

namespace netmodem {

using platform::Charset;
using platform::CharsetDecoder;
using platform::CharsetEncoder;

namespace {

constexpr std::size_t kOutputLimit = 256 * 1024;
constexpr std::size_t kInputLimit = 64 * 1024;
constexpr std::size_t kReadChunk = 4096;
constexpr int kReadsPerPump = 16;
constexpr int kAcceptsPerPump = 16;
constexpr std::size_t kMaxFarewells = 8;
constexpr std::size_t kMostNotes = 16;
constexpr double kHangUpDrainSeconds = 5;
constexpr double kTurnAwaySeconds = 2;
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
// While a caller waits on a listener for a free line, the listener is looked
// at this often instead of being watched.
constexpr double kPatientLookSeconds = 0.1;
// A listener that was readable but gave nothing (another line took the
// caller, or no descriptor was free) is left alone this long.
constexpr double kListenerRestSeconds = 0.05;

constexpr std::string_view kBusyText = "\r\nThe line is busy. Please call again later.\r\n";
constexpr std::string_view kNoAnswerText = "\r\nNo answer. Please call again later.\r\n";

std::unique_ptr<CallSource> MakeSource(Listener where, const NetworkOptions& options) {
  switch (where.kind) {
    case Listener::Kind::kSsh:
      return NewModuleSource(where, options.ssh_host_key);
    case Listener::Kind::kWeb:
      return NewModuleSource(where, options.web_dir);
    default:
      return std::make_unique<TelnetSource>(std::move(where),
                                            options.charset == platform::CharsetSetting::kAuto);
  }
}

}  // namespace

NetworkModem::NetworkModem(std::string host, int port, HayesOptions modem)
    : NetworkModem({Listener{Listener::Kind::kTelnet, std::move(host), port}}, std::move(modem),
                   {}) {}

NetworkModem::NetworkModem(std::vector<Listener> listeners, HayesOptions modem,
                           NetworkOptions options)
    : options_(std::move(options)), modem_(std::move(modem)) {
  for (Listener& listener : listeners) ways_.push_back({MakeSource(std::move(listener), options_)});
}

NetworkModem::~NetworkModem() {
  // Let the caller's last screen go out, for a moment at most.
  const double now = Now();
  if (call_.caller) {
    call_.caller->MoveProtocolTo(call_.out);
    SayGoodbye(std::move(call_), "", kTurnAwaySeconds, now);
    call_ = {};
  }
  for (Connection& c : farewells_) c.deadline = std::min(c.deadline, now + kTurnAwaySeconds);
  while (!farewells_.empty()) {
    PumpFarewells(Now());
    if (farewells_.empty()) break;
    std::vector<pollfd> fds;
    for (const Connection& c : farewells_) {
      fds.push_back({c.fd(), static_cast<short>(c.out.empty() ? POLLIN : POLLIN | POLLOUT), 0});
    }
    ::poll(fds.data(), fds.size(), 50);
  }
  ways_.clear();
}

double NetworkModem::Now() { return platform::MonotonicSeconds(); }

int NetworkModem::BoundPort(std::size_t listener) const {
  return listener < ways_.size() ? ways_[listener].source->BoundPort() : 0;
}

std::string NetworkModem::SshFingerprint() const {
  for (const Way& way : ways_) {
    if (std::string fingerprint = way.source->Fingerprint(); !fingerprint.empty())
      return fingerprint;
  }
  return {};
}

bool NetworkModem::Listen() {
  InheritedSockets inherited = InheritedSockets::FromEnvironment();
  for (std::size_t i = 0; i < ways_.size(); ++i) {
    if (!ways_[i].source->Listen(inherited, i, open_error_)) return false;
  }
  listening_ = true;
  return true;
}

bool NetworkModem::Open(const platform::LineSettings& settings) {
  stalled_caller_seconds_ = settings.stalled_caller_seconds;
  open_error_.clear();
  if (!listening_ && !Listen()) return false;
  channel_open_ = true;
  const double now = Now();
  Pump(now, true);
  modem_.BoardOpened(now);
  return true;
}

void NetworkModem::Close() { channel_open_ = false; }

bool NetworkModem::Write(std::string_view bytes) {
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
  if (call_.caller && (call_.out.size() >= kSendAt || after_quiet)) Send(now);
  return true;
}

bool NetworkModem::WriteEscape(std::string_view sequence) {
  if (!channel_open_ || !modem_.OnLine()) return Write(sequence);
  const double now = Now();
  Pump(now, false);
  modem_.EscapeNow();
  Settle(now);
  return true;
}

std::string NetworkModem::ReadAvailable() {
  if (!channel_open_) return {};
  const double now = Now();
  Pump(now, !wrote_since_read_);  // looking again, having written nothing: it waits
  wrote_since_read_ = false;
  return modem_.TakeForBoard(now);
}

bool NetworkModem::CarrierAsSeen() {
  if (!channel_open_) return false;
  return modem_.Carrier(Now());
}

bool NetworkModem::Carrier() {
  if (!channel_open_) return false;
  const double now = Now();
  Pump(now, false);
  return modem_.Carrier(now);
}

void NetworkModem::PrepareWait(platform::WaitSet& set) {
  if (!channel_open_) return;
  const double now = Now();
  wrote_since_read_ = false;
  last_poll_ = 0;  // the next look polls the sockets
  if (call_.caller && !call_.out.empty()) Send(now);
  if (call_.caller) {
    set.Add(call_.fd(), modem_.PendingForBoard() < kInputLimit, !call_.out.empty());
    if (!call_.out.empty() && stalled_caller_seconds_ > 0 && blocked_since_ > 0) {
      set.Within(blocked_since_ + stalled_caller_seconds_ - now);
    }
    if (!call_ringing_) {
      if (const double ready = call_.caller->SecondsToReady(now); ready >= 0) set.Within(ready);
    }
  }
  WatchWaysIn(set, now);
  if (const double timer = modem_.SecondsToTimer(now); timer >= 0) set.Within(timer);
}

bool NetworkModem::Taken() const {
  if (call_.caller || lent_ || modem_.OffHook()) return true;
  return std::any_of(ways_.begin(), ways_.end(),
                     [](const Way& way) { return way.source->Pending(); });
}

void NetworkModem::WatchWaysIn(platform::WaitSet& set, double now) const {
  const bool taken = Taken();
  for (const Way& way : ways_) {
    const CallSource& source = *way.source;
    set.Read(source.WakeDescriptor());
    if (source.inherited() && call_served_) continue;  // the next run's
    if (now < way.rest_until) {
      set.Within(way.rest_until - now);
    } else if (!taken) {
      if (!source.AcceptsOnItsOwn()) set.Read(source.listening_fd());
    } else if (now < way.busy_until) {
      set.Read(source.listening_fd());
      set.Within(way.busy_until - now);
    } else if (way.readable_since == 0) {
      set.Read(source.listening_fd());
    } else {
      // A caller waits there for a free line: the listener stays readable,
      // so it is looked at now and then instead.
      set.Within(std::min(kPatientLookSeconds, way.readable_since + kPatienceSeconds - now));
    }
  }
  for (const Connection& c : farewells_) {
    set.Add(c.fd(), true, !c.out.empty());
    set.Within(c.deadline - now);
  }
}

void NetworkModem::Flush() {
  if (channel_open_ && call_.caller && !call_.out.empty()) Send(Now());
}

bool NetworkModem::Backlogged(int wait_ms) {
  // Once past the backlog the board waits until half of it has gone, so that
  // a display waits a few times for large sends, not once a line.
  if (!channel_open_ || !call_.caller) return backlogged_ = false;
  if (!backlogged_ && call_.out.size() < kBacklog) return false;
  backlogged_ = true;
  pollfd p{call_.fd(), POLLOUT, 0};
  ::poll(&p, 1, wait_ms);
  Pump(Now(), true);
  backlogged_ = call_.caller && call_.out.size() >= kBacklog / 2;
  return backlogged_;
}

void NetworkModem::Pump(double now, bool flush) {
  // While the board writes (a display), its looks for input between the
  // lines poll the sockets only now and then.
  if (flush || !wrote_since_read_ || now - last_poll_ >= kPollSeconds) {
    last_poll_ = now;
    pollfd p{call_.fd(), static_cast<short>(POLLIN | POLLRDHUP), 0};
    // The caller first: one who hung up just before the next one dialled
    // is gone before the next one is looked at.
    if (call_.caller && ::poll(&p, 1, 0) > 0) ReadCaller(now);
    LookAtListeners(now);
  }
  TakeCallers(now);
  modem_.Tick(now);
  Settle(now);
  if (call_.caller && !call_.out.empty() &&
      (flush || call_.out.size() >= kSendAt || now - out_since_ >= kHoldSeconds)) {
    Send(now);
  }
  if (!farewells_.empty()) PumpFarewells(now);
}

void NetworkModem::Send(double now) {
  const std::size_t before = call_.out.size();
  if (!SendSome(call_.fd(), call_.out)) {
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

void NetworkModem::LookAtListeners(double now) {
  pollfd fds[kMostListeners];
  nfds_t count = 0;
  for (const Way& way : ways_) {
    if (count == kMostListeners) break;
    const bool looked_at = !(way.source->inherited() && call_served_) && now >= way.rest_until;
    fds[count++] = {looked_at ? way.source->listening_fd() : -1, POLLIN, 0};
  }
  if (::poll(fds, count, 0) < 0) return;
  const bool taken = Taken();
  for (nfds_t i = 0; i < count; ++i) {
    Way& way = ways_[i];
    CallSource& source = *way.source;
    // One run serves one call. Once it is over, with the listener held by
    // whoever starts the next run, the next callers wait in its backlog for
    // that run instead of hearing that the line is busy.
    if (source.inherited() && call_served_) {
      source.Hold();
      continue;
    }
    const bool readable = fds[i].revents != 0;
    way.readable_since = !readable ? 0 : way.readable_since > 0 ? way.readable_since : now;
    if (!taken) {
      if (readable || source.AcceptsOnItsOwn()) AcceptOn(way, false, now);
      continue;
    }
    // No line is free: he has waited for one long enough, or another caller
    // did a moment ago. Then every caller waiting hears the line is busy.
    const bool waited = readable && now - way.readable_since >= kPatienceSeconds;
    if (waited || (now < way.busy_until && (readable || source.AcceptsOnItsOwn()))) {
      AcceptOn(way, true, now);
      if (readable) way.busy_until = now + kPatienceSeconds;
    } else {
      source.Hold();
    }
  }
}

void NetworkModem::AcceptOn(Way& way, bool all, double now) {
  int taken = 0;
  while (taken < kAcceptsPerPump && (all || !Taken()) && way.source->AcceptOne(now)) {
    ++taken;
    TakeCallers(now);
  }
  if (taken == 0 && !way.source->AcceptsOnItsOwn()) way.rest_until = now + kListenerRestSeconds;
}

void NetworkModem::TakeCallers(double now) {
  for (const Way& way : ways_) {
    CallSource* source = way.source.get();
    while (std::unique_ptr<Caller> caller = source->TakeCaller(now)) {
      Connection connection;
      connection.caller = std::move(caller);
      if (call_.caller) {
        TurnAwayBusy(std::move(connection), now);
      } else {
        TakeCall(std::move(connection.caller), now);
      }
    }
    source->TakeNotes(notes_);
  }
  if (notes_.size() > kMostNotes) notes_.resize(kMostNotes);
  RingWhenDue(now);
}

void NetworkModem::TakeCall(std::unique_ptr<Caller> caller, double now) {
  call_.caller = std::move(caller);
  call_.out.clear();
  call_ringing_ = false;
  encoder_ = CharsetEncoder(Charset::kCp437);
  decoder_ = CharsetDecoder(Charset::kCp437);
  call_.caller->MoveProtocolTo(call_.out);  // a telnet client's offers
  if (!call_.out.empty()) Send(now);
}

void NetworkModem::RingWhenDue(double now) {
  if (!call_.caller || call_ringing_) return;
  // A call waits until it is ready (a telnet caller's terminal type), and
  // while the board is not waiting for one, unless the modem is off hook:
  // then he hears the line is busy.
  if (!call_.caller->ReadyToRing(now)) return;
  if (!awaiting_call_ && !modem_.OffHook()) return;
  call_ringing_ = true;
  if (!modem_.IncomingCall(now)) {
    TurnAwayBusy(std::move(call_), now);
    call_ = {};
    return;
  }
  const Charset charset = call_.caller->CallCharset(options_.charset);
  encoder_ = CharsetEncoder(charset);
  decoder_ = CharsetDecoder(charset);
}

void NetworkModem::AwaitCall(bool waiting) {
  awaiting_call_ = waiting;
  if (waiting && channel_open_) Pump(Now(), true);
}

std::vector<std::string> NetworkModem::TakeLineNotes() {
  std::vector<std::string> notes;
  notes.swap(notes_);
  return notes;
}

void NetworkModem::ToCaller(std::string_view bytes) {
  call_.caller->MoveProtocolTo(call_.out);
  if (encoder_.charset() != Charset::kCp437) {
    // UTF-8 has no 0xFF byte: nothing for a telnet codec to escape.
    encoder_.Encode(bytes, call_.out.back());
  } else {
    call_.caller->ToNetwork(bytes, call_.out);
  }
}

std::string NetworkModem::CallOrigin() const {
  if (!call_.caller) return {};
  return "Via " + std::string(KindName(call_.caller->kind())) + " from " + call_.caller->peer();
}

platform::WindowSize NetworkModem::CallerWindow() const {
  return ReportedWindow().value_or(platform::WindowSize());
}

std::optional<platform::WindowSize> NetworkModem::ReportedWindow() const {
  return call_.caller ? call_.caller->Window() : std::nullopt;
}

void NetworkModem::ReadCaller(double now) {
  char buffer[kReadChunk];
  for (int i = 0; i < kReadsPerPump && call_.caller; ++i) {
    if (modem_.PendingForBoard() >= kInputLimit) {
      // The board is behind: leave the rest in the socket, but notice a
      // caller who has hung up.
      if (PeerGone(call_.fd())) LoseCall();
      return;
    }
    const ssize_t got = ::recv(call_.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
      const std::string keys =
          call_.caller->FromNetwork(std::string_view(buffer, static_cast<std::size_t>(got)));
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

void NetworkModem::LoseCall() {
  if (modem_.Connected()) call_served_ = true;
  call_ = {};  // drops the caller
  blocked_since_ = 0;
  modem_.RemoteHangup();
}

void NetworkModem::Settle(double now) {
  if (!call_.caller) {
    modem_.ConsumeForCaller();
    modem_.TakeRelease();
    return;
  }
  if (call_.out.empty()) out_since_ = now;
  ToCaller(modem_.PendingForCaller());
  modem_.ConsumeForCaller();
  const HayesEmulator::Release release = modem_.TakeRelease();
  if (release != HayesEmulator::Release::kNone) {
    if (release == HayesEmulator::Release::kHungUp) call_served_ = true;
    if (release == HayesEmulator::Release::kBusy) {
      TurnAwayBusy(std::move(call_), now);
    } else {
      const bool hung_up = release == HayesEmulator::Release::kHungUp;
      SayGoodbye(std::move(call_), hung_up ? "" : kNoAnswerText,
                 hung_up ? kHangUpDrainSeconds : kTurnAwaySeconds, now);
    }
    call_ = {};
    return;
  }
  // Past what the board waits for (Backlogged) only a board that does not
  // wait can go: then the caller is dropped.
  if (call_.out.size() > kOutputLimit) LoseCall();
}

void NetworkModem::TurnAwayBusy(Connection connection, double now) {
  if (notes_.size() < kMostNotes) {
    notes_.push_back("Busy: " + std::string(KindName(connection.caller->kind())) + " caller from " +
                     connection.caller->peer() + " turned away");
  }
  connection.caller->TurnAway();
  SayGoodbye(std::move(connection), kBusyText, kTurnAwaySeconds, now);
}

void NetworkModem::SayGoodbye(Connection connection, std::string_view text, double seconds,
                              double now) {
  connection.out += text;
  connection.deadline = now + seconds;
  if (farewells_.size() >= kMaxFarewells) farewells_.erase(farewells_.begin());  // drops him
  farewells_.push_back(std::move(connection));
  PumpFarewells(now);
}

void NetworkModem::PumpFarewells(double now) {
  char discard[kReadChunk];
  for (std::size_t i = 0; i < farewells_.size();) {
    Connection& c = farewells_[i];
    bool done = !SendSome(c.fd(), c.out);
    if (!done && c.out.empty() && !c.write_shut) {
      ::shutdown(c.fd(), SHUT_WR);  // a socket's, or a session's stream: his end sees it
      c.write_shut = true;
    }
    // Whatever the caller still sends is read and dropped, so that closing
    // does not reset the connection before our last bytes are taken.
    for (int reads = 0; !done && reads < kReadsPerPump; ++reads) {
      const ssize_t got = ::recv(c.fd(), discard, sizeof discard, MSG_DONTWAIT);
      if (got > 0) continue;
      if (got < 0 && errno == EINTR) continue;
      // At the caller's end of stream only what is still unsent keeps it.
      if (got == 0 ? c.out.empty() : (errno != EAGAIN && errno != EWOULDBLOCK)) done = true;
      break;
    }
    if (c.caller->Ended()) done = true;
    if (done || now >= c.deadline) {
      farewells_.erase(farewells_.begin() + static_cast<std::ptrdiff_t>(i));  // drops him
    } else {
      ++i;
    }
  }
}

std::unique_ptr<platform::LineLoan> NetworkModem::LendToChild(bool binary) {
  if (!listening_) return nullptr;
  if (call_.caller && !call_.out.empty()) Send(Now());
  return std::make_unique<ChildLine>(*this, binary);
}

}  // namespace netmodem
