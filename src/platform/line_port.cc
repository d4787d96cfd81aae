#include "platform/line_port.h"

#include <errno.h>

#include <cctype>

#include "platform/serial_port.h"
#include "platform/telnet_modem_port.h"

namespace platform {

namespace {

constexpr std::string_view kTelnetPrefix = "telnet:";

// A line that cannot be opened, for a device text that makes no sense.
class UnusableLine : public NoPort {
 public:
  bool Open(const LineSettings&) override {
    errno = EINVAL;
    return false;
  }
};

bool AllDigits(std::string_view text) {
  if (text.empty() || text.size() > 6) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool IsTelnet(const std::string& device) {
  if (device.size() < kTelnetPrefix.size()) return false;
  for (std::size_t i = 0; i < kTelnetPrefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(device[i])) != kTelnetPrefix[i]) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Port> OpenLinePort(const std::string& device, const std::string& telnet_speed,
                                   const std::string& carrier_file) {
  if (!IsTelnet(device)) return std::make_unique<SerialPort>(device, carrier_file);

  const std::string rest = device.substr(kTelnetPrefix.size());
  std::string host = "127.0.0.1";
  std::string port = rest;
  if (const std::size_t colon = rest.rfind(':'); colon != std::string::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    }
  }
  if (!AllDigits(port) || std::stoi(port) > 65535 || host.empty()) {
    return std::make_unique<UnusableLine>();
  }
  // Nothing on this line needs the time a modem on a wire takes: the answer
  // comes as soon as the board has flushed after the RING, and a caller who
  // rang while the board was setting the modem up hears the next RING as
  // soon as the set-up is over.
  HayesOptions modem{.answer_delay = 0, .ring_again_after_setup = 0.02};
  if (AllDigits(telnet_speed)) modem.connect_speed = telnet_speed;
  return std::make_unique<TelnetModemPort>(host, std::stoi(port), modem);
}

}  // namespace platform
