#include "netmodem/child_line.h"

#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "netmodem/listen_socket.h"
#include "platform/clock.h"
#include "platform/wait_set.h"

namespace netmodem {

namespace {

// What the relay moves in one read, either way.
constexpr std::size_t kChunk = 64 * 1024;
constexpr int kReadsPerTurn = 16;
// What the caller sent, held for the child, past which his socket is not read.
constexpr std::size_t kInputLimit = 64 * 1024;
// A child's output waiting for the caller's socket, past which its end is
// not read.
constexpr std::size_t kRelayBacklog = 64 * 1024;
// After the child's end, how long its last output may wait for more of it.
constexpr int kDrainQuietMs = 50;
constexpr double kDrainSeconds = 5;

double Now() { return platform::MonotonicSeconds(); }

}  // namespace

ChildLine::ChildLine(NetworkModem& modem, bool binary)
    : modem_(modem), binary_(binary), window_(modem.ReportedWindow()), chunk_(kChunk) {
  modem_.lent_ = true;
  connected_ = modem_.call_.caller && modem_.modem_.Carrier(Now());
  if (connected_ && binary_) {
    modem_.call_.caller->SetBinary(true);
    ToCaller();
  }
}

ChildLine::~ChildLine() {
  modem_.lent_ = false;
  if (connected_ && binary_) {
    modem_.call_.caller->SetBinary(false);
    ToCaller();
  }
}

bool ChildLine::Backlogged() const {
  return connected_ && modem_.call_.out.size() >= kRelayBacklog;
}

void ChildLine::Serve(int terminal, int wake, int timeout_ms) {
  platform::WaitSet set(timeout_ms / 1000.0);
  const double now = Now();
  modem_.WatchWaysIn(set, now);
  pollfd fds[platform::WaitSet::kMostDescriptors + 3];
  nfds_t count = 0;
  if (connected_) {
    short events = POLLRDHUP;
    if (to_child_.size() < kInputLimit) events |= POLLIN;
    if (!modem_.call_.out.empty()) events |= POLLOUT;
    fds[count++] = {modem_.call_.fd(), events, 0};
  }
  // Left out while its output waits for the caller: a terminal whose
  // child side is closed would else wake the poll at once, again and again.
  if (terminal >= 0 && !terminal_ended_ && !Backlogged()) {
    fds[count++] = {terminal, static_cast<short>(to_child_.empty() ? POLLIN : POLLIN | POLLOUT), 0};
  }
  if (wake >= 0) fds[count++] = {wake, POLLIN, 0};
  for (int i = 0; i < set.size(); ++i) {
    fds[count++] = {set[i].fd,
                    static_cast<short>((set[i].read ? POLLIN : 0) | (set[i].write ? POLLOUT : 0)),
                    0};
  }
  ::poll(fds, count, static_cast<int>(std::ceil(set.seconds() * 1000)));

  FromCaller();
  FromChild(terminal);
  ToChild(terminal);
  ToCaller();
  const double later = Now();
  modem_.LookAtListeners(later);
  modem_.TakeCallers(later);
  modem_.PumpFarewells(later);
}

void ChildLine::Drain(int terminal) {
  // Linux hands out what the child wrote before it tells (EIO) that the
  // child's side is closed; a grandchild may still hold it open, so a
  // quiet moment ends the drain too.
  const double until = Now() + kDrainSeconds;
  while (connected_ && !terminal_ended_ && Now() < until) {
    const std::size_t before = from_child_;
    Serve(terminal, -1, kDrainQuietMs);
    if (from_child_ == before && !Backlogged()) break;
  }
}

void ChildLine::FromCaller() {
  char* const buffer = chunk_.data();
  for (int i = 0; i < kReadsPerTurn && connected_; ++i) {
    if (to_child_.size() >= kInputLimit) {
      // The child is not reading: leave the rest in the socket, but notice
      // a caller who has hung up.
      if (PeerGone(modem_.call_.fd())) Lose();
      return;
    }
    const ssize_t got = ::recv(modem_.call_.fd(), buffer, chunk_.size(), MSG_DONTWAIT);
    if (got > 0) {
      AcknowledgeAtOnce();
      to_child_ +=
          modem_.call_.caller->FromNetwork(std::string_view(buffer, static_cast<std::size_t>(got)));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      Lose();
    }
  }
}

void ChildLine::FromChild(int terminal) {
  if (terminal < 0) return;
  char* const buffer = chunk_.data();
  for (int i = 0; i < kReadsPerTurn && !terminal_ended_ && !Backlogged(); ++i) {
    const ssize_t got = ::read(terminal, buffer, chunk_.size());
    if (got > 0) {
      from_child_ += static_cast<std::size_t>(got);
      if (!connected_) continue;
      OutQueue& out = modem_.call_.out;
      modem_.call_.caller->MoveProtocolTo(out);
      modem_.call_.caller->ToNetwork(std::string_view(buffer, static_cast<std::size_t>(got)), out);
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

// What the caller sent is acknowledged at once, not up to 40 ms later with
// the board's next bytes: a client that holds back its short sends till
// the last is acknowledged (telnet without TCP_NODELAY, as ztelnet runs
// it) would else wait that long at each pause of an upload. Linux asks for
// it again after each read; a caller on another kind of stream has none.
void ChildLine::AcknowledgeAtOnce() {
  if (!quick_acks_) return;
  const int on = 1;
  if (::setsockopt(modem_.call_.fd(), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on) != 0)
    quick_acks_ = false;
}

ssize_t ChildLine::PutToChild(int terminal, std::string_view bytes) {
  if (child_end_is_socket_) {
    const ssize_t put = ::send(terminal, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put >= 0 || errno != ENOTSOCK) return put;
    child_end_is_socket_ = false;
  }
  return ::write(terminal, bytes.data(), bytes.size());
}

void ChildLine::ToChild(int terminal) {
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

void ChildLine::ToCaller() {
  if (!connected_) return;
  OutQueue& out = modem_.call_.out;
  modem_.call_.caller->MoveProtocolTo(out);
  const std::size_t before = out.size();
  if (!SendSome(modem_.call_.fd(), out)) {
    Lose();
    return;
  }
  // A caller whose socket takes nothing for the stall time is as good as
  // gone, as at the board's own output: else the child would wait on its
  // full line for ever.
  const double now = Now();
  const int stall = modem_.stalled_caller_seconds_;
  if (out.empty()) {
    stalled_since_ = 0;
  } else if (out.size() < before || stalled_since_ == 0) {
    stalled_since_ = now;
  } else if (stall > 0 && now - stalled_since_ >= stall) {
    Lose();
  }
}

void ChildLine::Lose() {
  modem_.LoseCall();
  connected_ = false;
  to_child_.clear();
}

}  // namespace netmodem
