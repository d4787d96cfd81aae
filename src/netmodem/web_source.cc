#include "netmodem/web_source.h"

#include <cstdlib>

#include "netmodem/source_module.h"

namespace netmodem {

WebCaller::WebCaller(std::unique_ptr<WebCall> call)
    : Caller(Listener::Kind::kWeb, call->fd(), call->peer()), call_(std::move(call)) {}

std::optional<platform::WindowSize> WebCaller::Window() const {
  if (call_->window_changes() == 0) return std::nullopt;
  return call_->window();
}

WebSource::~WebSource() {
  opened_.clear();
  listener_.reset();
}

bool WebSource::Start(std::string& error) {
  WebListener::Options options;
  options.web_dir = web_dir_;
  if (options.web_dir.empty()) {
    const char* from_environment = std::getenv("VEKO_WEB_DIR");
    options.web_dir =
        from_environment != nullptr && *from_environment != '\0' ? from_environment : VEKO_WEB_DIR;
  }
  listener_ = WebListener::Create(listening_fd(), options, error);
  return listener_ != nullptr;
}

bool WebSource::AcceptOne(double now) {
  if (listener_) listener_->SetAccepting(true);
  return false;  // its thread takes them
}

void WebSource::Hold() {
  if (listener_) listener_->SetAccepting(false);
}

std::unique_ptr<Caller> WebSource::TakeCaller(double now) {
  if (opened_.empty() && listener_) opened_ = listener_->TakeCalls();
  if (opened_.empty()) return nullptr;
  auto caller = std::make_unique<WebCaller>(std::move(opened_.front()));
  opened_.erase(opened_.begin());
  return caller;
}

}  // namespace netmodem

extern "C" netmodem::CallSource* VekoNewWebSource(const netmodem::Listener& where,
                                                  const std::string& option) {
  return new netmodem::WebSource(where, option);
}
