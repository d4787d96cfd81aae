// The web way in: a browser loads the board's page and calls on a WebSocket
// (web_listener.h, on a thread of its own, which takes the connections off
// the listener while the line lets it); the call is always in UTF-8, the
// page's terminal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "netmodem/call_source.h"
#include "netmodem/web_listener.h"

namespace netmodem {

class WebCaller : public Caller {
 public:
  explicit WebCaller(std::unique_ptr<WebCall> call);

  platform::Charset CallCharset(platform::CharsetSetting) const override {
    return platform::Charset::kUtf8;
  }
  std::optional<platform::WindowSize> Window() const override;
  void TurnAway() override { call_->TurnAway(); }

 private:
  std::unique_ptr<WebCall> call_;  // owns the stream
};

class WebSource : public CallSource {
 public:
  // `web_dir`: the web terminal's folder (see WebListener::Options); empty:
  // VEKO_WEB_DIR from the environment, else the one the board was built with.
  WebSource(Listener where, std::string web_dir)
      : CallSource(std::move(where)), web_dir_(std::move(web_dir)) {}
  ~WebSource() override;

  bool AcceptOne(double now) override;
  void Hold() override;
  bool AcceptsOnItsOwn() const override { return true; }
  std::unique_ptr<Caller> TakeCaller(double now) override;
  int WakeDescriptor() const override { return listener_ ? listener_->CallsDescriptor() : -1; }

 protected:
  bool Start(std::string& error) override;

 private:
  const std::string web_dir_;
  std::unique_ptr<WebListener> listener_;
  std::vector<std::unique_ptr<WebCall>> opened_;
};

}  // namespace netmodem
