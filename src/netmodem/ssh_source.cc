#include "netmodem/ssh_source.h"

#include "netmodem/source_module.h"
#include "platform/clock.h"

namespace netmodem {

namespace {

constexpr std::size_t kMostNotes = 16;
// How long a handshake alone holds the line for its caller.
constexpr double kHandshakeHoldsSeconds = 3;

}  // namespace

SshCaller::SshCaller(std::unique_ptr<SshSession> session)
    : Caller(Listener::Kind::kSsh, session->fd(), session->peer()), session_(std::move(session)) {}

platform::Charset SshCaller::CallCharset(platform::CharsetSetting setting) const {
  return platform::ChooseCharset(setting, session_->terminal_type());
}

std::optional<platform::WindowSize> SshCaller::Window() const {
  if (session_->window_changes() == 0) return std::nullopt;
  return session_->window();
}

SshSource::~SshSource() {
  handshakes_.clear();
  listener_.reset();
}

bool SshSource::Start(std::string& error) {
  SshListener::Options options;
  options.host_key_path = host_key_path_;
  listener_ = SshListener::Create(listening_fd(), options, error);
  return listener_ != nullptr;
}

bool SshSource::AcceptOne(double now) {
  std::string turned_away;
  std::unique_ptr<SshSession> session = listener_->Accept(&turned_away);
  if (!session) return !turned_away.empty();
  handshakes_.push_back(std::move(session));
  last_started_ = now;
  return true;
}

bool SshSource::Pending() const {
  return handshakes_.size() == 1 &&
         platform::MonotonicSeconds() - last_started_ < kHandshakeHoldsSeconds;
}

int SshSource::WakeDescriptor() const {
  return listener_ && !handshakes_.empty() ? listener_->StateChangesDescriptor() : -1;
}

std::unique_ptr<Caller> SshSource::TakeCaller(double now) {
  if (handshakes_.empty()) return nullptr;
  listener_->TakeStateChanges();
  for (std::size_t i = 0; i < handshakes_.size();) {
    const SshSession::State state = handshakes_[i]->state();
    if (state == SshSession::State::kHandshake) {
      ++i;
      continue;
    }
    std::unique_ptr<SshSession> session = std::move(handshakes_[i]);
    handshakes_.erase(handshakes_.begin() + static_cast<std::ptrdiff_t>(i));
    if (state == SshSession::State::kOpen) return std::make_unique<SshCaller>(std::move(session));
    // Gone before his shell opened.
    if (notes_.size() < kMostNotes) {
      const std::string why = session->notes();
      notes_.push_back("SSH from " + session->peer() +
                       " dropped: " + (why.empty() ? "no shell" : why));
    }
  }
  return nullptr;
}

void SshSource::TakeNotes(std::vector<std::string>& notes) {
  for (std::string& note : notes_) notes.push_back(std::move(note));
  notes_.clear();
}

}  // namespace netmodem

extern "C" netmodem::CallSource* VekoNewSshSource(const netmodem::Listener& where,
                                                  const std::string& option) {
  return new netmodem::SshSource(where, option);
}
