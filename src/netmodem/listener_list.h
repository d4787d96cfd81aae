// The ways in to one line, from a port's device text: one or more listeners
// separated by commas, "telnet:2323,ssh:2222,web:8023", each KIND:PORT (on 127.0.0.1)
// or KIND:HOST:PORT (HOST a name, an address or [v6-address]; port 0 takes a
// free port). The board stays single-line: the first caller on any of them
// takes the line. No I/O.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace netmodem {

struct Listener {
  enum class Kind { kTelnet, kSsh, kWeb };
  Kind kind = Kind::kTelnet;
  std::string host = "127.0.0.1";
  int port = 0;
};

// "telnet", "ssh" or "web", as NODE.LOG names the way a caller came in.
std::string_view KindName(Listener::Kind kind);

// Whether the device text names listeners (it starts with a kind and a
// colon, in any case) rather than a serial device path.
bool IsListenerList(std::string_view device);

// The listeners of the text, in its order; nullopt with the reason in
// `error` when an entry cannot be read or two entries listen on the same
// address.
std::optional<std::vector<Listener>> ParseListenerList(std::string_view device, std::string& error);

}  // namespace netmodem
