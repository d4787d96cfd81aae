#include "netmodem/telnet_source.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace netmodem {

namespace {

constexpr int kSocketSendBuffer = 64 * 1024;

}  // namespace

TelnetCaller::TelnetCaller(int fd, std::string peer, bool choose_charset, double now)
    : Caller(Listener::Kind::kTelnet, fd, std::move(peer)),
      choose_charset_(choose_charset),
      terminal_type_by_(now + kTerminalTypeSeconds) {
  codec_.Start(choose_charset);
}

TelnetCaller::~TelnetCaller() { ::close(fd()); }

bool TelnetCaller::ReadyToRing(double now) {
  if (stage_ == Stage::kTerminalType) {
    if (!codec_.TerminalTypeSettled() && now < terminal_type_by_) return false;
    // Only a client that sends each key at once (it leaves the echo to the
    // board) passes the terminal's answer on, and shows nothing of it.
    if (choose_charset_ && codec_.EchoByBoard() &&
        !platform::TerminalTypeDecides(codec_.TerminalType())) {
      stage_ = Stage::kProbe;
      probe_by_ = now + kProbeSeconds;
      probe_out_ += CharsetProbe::kQuestion;
      return false;
    }
    stage_ = Stage::kDone;
  }
  if (stage_ == Stage::kProbe) {
    if (!probe_.Answered() && now < probe_by_) return false;
    probe_out_ += CharsetProbe::kCleanup;
    stage_ = Stage::kDone;
  }
  return true;
}

double TelnetCaller::SecondsToReady(double now) const {
  switch (stage_) {
    case Stage::kTerminalType:
      return codec_.TerminalTypeSettled() ? 0 : std::max(0.0, terminal_type_by_ - now);
    case Stage::kProbe:
      return probe_.Answered() ? 0 : std::max(0.0, probe_by_ - now);
    default:
      return -1;
  }
}

platform::Charset TelnetCaller::CallCharset(platform::CharsetSetting setting) const {
  if (setting == platform::CharsetSetting::kAuto) {
    if (const std::optional<platform::Charset> probed = probe_.Result()) return *probed;
  }
  return platform::ChooseCharset(setting, codec_.TerminalType());
}

void TelnetCaller::MoveProtocolTo(OutQueue& out) {
  codec_.MoveNetworkTo(out);
  if (probe_out_.empty()) return;
  out += probe_out_;
  probe_out_.clear();
}

std::optional<platform::WindowSize> TelnetCaller::Window() const {
  if (codec_.WindowColumns() <= 0) return std::nullopt;
  return platform::WindowSize{codec_.WindowColumns(), codec_.WindowRows()};
}

std::string TelnetCaller::FromNetwork(std::string_view bytes) {
  codec_.FromNetwork(bytes);
  if (stage_ != Stage::kProbe) return codec_.TakeData();
  probe_.Feed(codec_.TakeData());
  return {};
}

void TelnetCaller::ToNetwork(std::string_view bytes, OutQueue& queue) {
  if (bytes.find('\xff') == std::string_view::npos) {
    queue += bytes;
    return;
  }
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

bool TelnetSource::AcceptOne(double now) {
  std::string peer;
  const int fd = AcceptConnection(listening_fd(), peer);
  if (fd < 0) return false;
  // Keys and echoes go at once; a display goes out in sends the socket's
  // buffer holds whole.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketSendBuffer, sizeof kSocketSendBuffer);
  accepted_.push_back(std::make_unique<TelnetCaller>(fd, std::move(peer), ask_terminal_type_, now));
  return true;
}

std::unique_ptr<Caller> TelnetSource::TakeCaller(double now) {
  if (accepted_.empty()) return nullptr;
  std::unique_ptr<Caller> caller = std::move(accepted_.front());
  accepted_.erase(accepted_.begin());
  return caller;
}

}  // namespace netmodem
