#include "netmodem/listener_list.h"

#include <cctype>

namespace netmodem {

namespace {

struct KindPrefix {
  std::string_view prefix;
  Listener::Kind kind;
};
constexpr KindPrefix kKinds[] = {{"telnet:", Listener::Kind::kTelnet},
                                 {"ssh:", Listener::Kind::kSsh},
                                 {"web:", Listener::Kind::kWeb}};

bool StartsWithNoCase(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != start[i]) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<int> PortNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port > 65535) return std::nullopt;
  return port;
}

std::optional<Listener> ParseEntry(std::string_view entry) {
  for (const KindPrefix& k : kKinds) {
    if (!StartsWithNoCase(entry, k.prefix)) continue;
    Listener listener;
    listener.kind = k.kind;
    std::string_view rest = entry.substr(k.prefix.size());
    if (const std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
      std::string_view host = rest.substr(0, colon);
      rest = rest.substr(colon + 1);
      if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
      if (host.empty()) return std::nullopt;
      listener.host = std::string(host);
    }
    const std::optional<int> port = PortNumber(rest);
    if (!port) return std::nullopt;
    listener.port = *port;
    return listener;
  }
  return std::nullopt;
}

}  // namespace

std::string_view KindName(Listener::Kind kind) {
  switch (kind) {
    case Listener::Kind::kSsh:
      return "ssh";
    case Listener::Kind::kWeb:
      return "web";
    default:
      return "telnet";
  }
}

bool IsListenerList(std::string_view device) {
  device = Trimmed(device);
  for (const KindPrefix& k : kKinds) {
    if (StartsWithNoCase(device, k.prefix)) return true;
  }
  return false;
}

std::optional<std::vector<Listener>> ParseListenerList(std::string_view device,
                                                       std::string& error) {
  std::vector<Listener> listeners;
  while (true) {
    const std::size_t comma = device.find(',');
    const std::string_view entry = Trimmed(device.substr(0, comma));
    const std::optional<Listener> listener = ParseEntry(entry);
    if (!listener) {
      error = "listener \"" + std::string(entry) + "\" is not telnet:, ssh: or web:[HOST:]PORT";
      return std::nullopt;
    }
    for (const Listener& other : listeners) {
      if (other.port != 0 && other.port == listener->port && other.host == listener->host) {
        error = "listener \"" + std::string(entry) + "\" listens where another one does";
        return std::nullopt;
      }
    }
    listeners.push_back(*listener);
    if (comma == std::string_view::npos) break;
    device.remove_prefix(comma + 1);
  }
  return listeners;
}

}  // namespace netmodem
