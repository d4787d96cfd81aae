#include "platform/telnet_codec.h"

#include <libtelnet.h>

#include <cstring>

namespace platform {

namespace {

const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

TelnetCodec::TelnetCodec() { telnet_ = telnet_init(kOptions, &TelnetCodec::OnEvent, 0, this); }

TelnetCodec::~TelnetCodec() {
  if (telnet_ != nullptr) telnet_free(telnet_);
}

void TelnetCodec::Restart() {
  telnet_free(telnet_);
  telnet_ = telnet_init(kOptions, &TelnetCodec::OnEvent, 0, this);
  skipping_subnegotiation_ = false;
  compressed_ = false;
}

void TelnetCodec::Start() {
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
}

void TelnetCodec::FromNetwork(std::string_view bytes) {
  if (telnet_ == nullptr || bytes.empty()) return;
  telnet_recv(telnet_, bytes.data(), bytes.size());
  // libtelnet inflates the rest of the read by itself once a client sends
  // the compression marker; what came of it has been dropped, and the next
  // read goes to a fresh state that does not inflate.
  if (compressed_) Restart();
}

void TelnetCodec::FromBoard(std::string_view bytes) {
  if (telnet_ == nullptr || bytes.empty()) return;
  telnet_send(telnet_, bytes.data(), bytes.size());
}

void TelnetCodec::SetBinary(bool on) {
  if (telnet_ == nullptr || on == binary_) return;
  binary_ = on;
  after_cr_ = false;
  telnet_negotiate(telnet_, on ? TELNET_WILL : TELNET_WONT, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, on ? TELNET_DO : TELNET_DONT, TELNET_TELOPT_BINARY);
}

std::string TelnetCodec::TakeData() {
  std::string out;
  out.swap(data_);
  return out;
}

std::string TelnetCodec::TakeNetwork() {
  std::string out;
  out.swap(network_);
  return out;
}

void TelnetCodec::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<TelnetCodec*>(self)->Handle(*event);
}

void TelnetCodec::Handle(const telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA:
      if (!skipping_subnegotiation_ && !compressed_) CallerBytes(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_SEND:
      network_.append(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_WARNING:
      // An over-long subnegotiation: libtelnet gives up on it and would pass
      // the rest of it on as data. This libtelnet leaves errcode unset on its
      // warnings, so the message tells which one it is.
      if (event.error.msg != nullptr && (std::strstr(event.error.msg, "size limit") != nullptr ||
                                         std::strstr(event.error.msg, "realloc") != nullptr)) {
        skipping_subnegotiation_ = true;
      }
      break;
    case TELNET_EV_IAC:
      if (event.iac.cmd == TELNET_SE) {
        skipping_subnegotiation_ = false;
      } else if (!skipping_subnegotiation_ && !compressed_ && !binary_) {
        if (event.iac.cmd == TELNET_IP) CallerBytes("\x03", 1);
        if (event.iac.cmd == TELNET_EC) CallerBytes("\b", 1);
      }
      break;
    case TELNET_EV_DO:
      if (event.neg.telopt == TELNET_TELOPT_ECHO) echo_by_board_ = true;
      break;
    case TELNET_EV_DONT:
      if (event.neg.telopt == TELNET_TELOPT_ECHO) echo_by_board_ = false;
      break;
    case TELNET_EV_COMPRESS:
      if (event.compress.state != 0) compressed_ = true;
      break;
    default:
      break;
  }
}

void TelnetCodec::CallerBytes(const char* bytes, std::size_t size) {
  if (binary_) {
    data_.append(bytes, size);
    return;
  }
  for (std::size_t i = 0; i < size; ++i) {
    const char c = bytes[i];
    if (after_cr_) {
      after_cr_ = false;
      if (c == '\n' || c == '\0') continue;
    }
    if (c == '\r') {
      data_ += '\r';
      after_cr_ = true;
    } else if (c == '\n') {
      data_ += '\r';
    } else if (c != '\0') {
      data_ += c;
    }
  }
}

}  // namespace platform
