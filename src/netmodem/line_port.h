// Makes the backend behind COM1 or COM2 from its device text: the network
// modem for a list of listeners ("telnet:2323,ssh:2222", see listener_list.h),
// else a serial device path.
#pragma once

#include <memory>
#include <string>

#include "platform/port.h"

namespace netmodem {

// "telnet:PORT" listens on 127.0.0.1; "telnet:HOST:PORT" on HOST (a name, an
// address, or [v6-address]); port 0 takes a free port; "ssh:..." the same for
// SSH, with the host key of `ssh_host_key` (relative to the board directory).
// The network modem reports `telnet_speed` in its CONNECT message (38400 when
// that is not a number). A listener text that cannot be read, or that names
// more than eight listeners, gives a port whose Open() fails with EINVAL. Any
// other text is the path of a serial device; `carrier_file` is its carrier
// stand-in where the device has no modem lines (see serial_port.h).
std::unique_ptr<platform::Port> OpenLinePort(const platform::LineChoice& choice);
// The same for CP437 callers (the character set setting left out).
std::unique_ptr<platform::Port> OpenLinePort(const std::string& device,
                                             const std::string& telnet_speed,
                                             const std::string& carrier_file);

}  // namespace netmodem
