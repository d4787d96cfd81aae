#include "netmodem/telnet_codec.h"

#include <libtelnet.h>

#include <cstring>

namespace netmodem {

namespace {

const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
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

void TelnetCodec::Start(bool ask_terminal_type) {
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
  if (ask_terminal_type) {
    terminal_type_settled_ = false;
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
  }
}

void TelnetCodec::FromNetwork(std::string_view bytes) {
  if (telnet_ == nullptr || bytes.empty()) return;
  if (!terminal_type_settled_) {
    // libtelnet says nothing when a client refuses an option we asked for:
    // the refusal of the terminal type is looked for here (also across two
    // reads), so that the call need not wait for the bound.
    const std::string seen = refusal_tail_ + std::string(bytes.substr(0, 3));
    if (seen.find("\xff\xfc\x18") != std::string::npos ||
        bytes.find("\xff\xfc\x18") != std::string_view::npos) {
      terminal_type_settled_ = true;
    }
    refusal_tail_ = std::string(bytes.substr(bytes.size() >= 2 ? bytes.size() - 2 : 0));
  }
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
      if (!skipping_subnegotiation_ && !compressed_)
        CallerBytes(event.data.buffer, event.data.size);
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
    case TELNET_EV_WILL:
      if (event.neg.telopt == TELNET_TELOPT_TTYPE && !terminal_type_settled_)
        telnet_ttype_send(telnet_);
      break;
    case TELNET_EV_TTYPE:
      if (event.ttype.cmd == TELNET_TTYPE_IS && !terminal_type_settled_) {
        // Only the first answer counts (a client cycles through its names
        // when asked again); a name is a short printable word.
        std::string name = event.ttype.name != nullptr ? event.ttype.name : "";
        if (name.size() > 40) name.resize(40);
        for (char& c : name) {
          if (c < 0x21 || c > 0x7E) c = '?';
        }
        terminal_type_ = name;
        terminal_type_settled_ = true;
      }
      break;
    case TELNET_EV_SUBNEGOTIATION:
      if (event.sub.telopt == TELNET_TELOPT_NAWS && event.sub.size == 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(event.sub.buffer);
        const int columns = b[0] << 8 | b[1], rows = b[2] << 8 | b[3];
        if (columns > 0 && rows > 0) {
          window_columns_ = columns;
          window_rows_ = rows;
        }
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

}  // namespace netmodem
