#include "session/ways_in.h"

#include "netmodem/listener_list.h"

namespace session {

namespace {

using netmodem::Listener;

std::string CalledHost(const std::string& host) {
  if (host == "0.0.0.0") return "127.0.0.1";
  if (host == "::") return "::1";
  return host;
}

// What a caller on this machine types to come in by this listener.
std::string WayIn(const Listener& listener) {
  const std::string host = CalledHost(listener.host);
  const std::string port = std::to_string(listener.port);
  switch (listener.kind) {
    case Listener::Kind::kSsh:
      return "ssh " + (listener.port == 22 ? std::string() : "-p " + port + " ") + "bbs@" + host;
    case Listener::Kind::kWeb: {
      const std::string address = host.find(':') == std::string::npos ? host : "[" + host + "]";
      return "http://" + address + (listener.port == 80 ? std::string() : ":" + port) + "/";
    }
    default:
      return "telnet " + host + (listener.port == 23 ? std::string() : " " + port);
  }
}

}  // namespace

std::vector<std::string> CallersLines(std::string_view device, std::size_t width) {
  if (!netmodem::IsListenerList(device)) return {};
  std::string error;
  const auto listeners = netmodem::ParseListenerList(device, error);
  if (!listeners) return {};
  const std::string lead = "Callers: ";
  std::vector<std::string> lines;
  std::string line;
  for (const Listener& listener : *listeners) {
    if (listener.port == 0) continue;
    const std::string way = WayIn(listener);
    if (line.empty()) {
      line = lead + way;
    } else if (line.size() + 2 + way.size() <= width) {
      line += ", " + way;
    } else {
      lines.push_back(line + ",");
      line = std::string(lead.size(), ' ') + way;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace session
