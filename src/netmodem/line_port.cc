#include "netmodem/line_port.h"

#include <errno.h>

#include <cctype>
#include <optional>
#include <vector>

#include "netmodem/listener_list.h"
#include "netmodem/network_modem.h"
#include "platform/serial_port.h"

namespace netmodem {

using platform::CharsetSetting;
using platform::LineChoice;
using platform::LineSettings;
using platform::Port;

namespace {

// A line that cannot be opened, for a device text that makes no sense.
class UnusableLine : public platform::NoPort {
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

}  // namespace

std::unique_ptr<Port> OpenLinePort(const LineChoice& choice) {
  if (!IsListenerList(choice.device))
    return std::make_unique<platform::SerialPort>(choice.device, choice.carrier_file);
  std::string error;
  std::optional<std::vector<Listener>> listeners = ParseListenerList(choice.device, error);
  if (!listeners || listeners->size() > NetworkModem::kMostListeners)
    return std::make_unique<UnusableLine>();
  // Nothing on this line needs the time a modem on a wire takes: the answer
  // comes as soon as the board has flushed after the RING. (A call never
  // rings while the board sets the modem up: see Port::AwaitCall.)
  HayesOptions modem{.answer_delay = 0};
  if (AllDigits(choice.telnet_speed)) modem.connect_speed = choice.telnet_speed;
  NetworkOptions network;
  network.charset = choice.caller_charset;
  network.ssh_host_key = choice.ssh_host_key;
  return std::make_unique<NetworkModem>(std::move(*listeners), modem, network);
}

std::unique_ptr<Port> OpenLinePort(const std::string& device, const std::string& telnet_speed,
                                   const std::string& carrier_file) {
  LineChoice choice{device, telnet_speed, carrier_file};
  choice.caller_charset = CharsetSetting::kCp437;
  return OpenLinePort(choice);
}

}  // namespace netmodem
