// The SSH way in: each connection's handshake runs on its session's thread
// (ssh_session.h); a caller becomes a call once his shell channel is open,
// and passes his bytes unchanged both ways.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "netmodem/call_source.h"
#include "netmodem/ssh_listener.h"
#include "netmodem/ssh_session.h"

namespace netmodem {

class SshCaller : public Caller {
 public:
  explicit SshCaller(std::unique_ptr<SshSession> session);

  platform::Charset CallCharset(platform::CharsetSetting setting) const override;
  std::optional<platform::WindowSize> Window() const override;
  bool Ended() const override { return session_->state() == SshSession::State::kClosed; }

 private:
  std::unique_ptr<SshSession> session_;  // owns the stream
};

class SshSource : public CallSource {
 public:
  SshSource(Listener where, std::string host_key_path)
      : CallSource(std::move(where)), host_key_path_(std::move(host_key_path)) {}
  // Drops the callers still in their handshake.
  ~SshSource() override;

  bool AcceptOne(double now) override;
  std::unique_ptr<Caller> TakeCaller(double now) override;
  // One caller alone in his handshake, for its first seconds: the line is
  // his. (Many at once, or one that takes long, are more likely a scan, and
  // keep no other caller waiting.)
  bool Pending() const override;
  // Readable once a handshake has ended (while there are any).
  int WakeDescriptor() const override;
  void TakeNotes(std::vector<std::string>& notes) override;

  std::string Fingerprint() const override {
    return listener_ ? listener_->fingerprint() : std::string();
  }

 protected:
  bool Start(std::string& error) override;

 private:
  const std::string host_key_path_;
  std::unique_ptr<SshListener> listener_;
  std::vector<std::unique_ptr<SshSession>> handshakes_;
  double last_started_ = 0;  // when the last handshake began
  std::vector<std::string> notes_;
};

}  // namespace netmodem
