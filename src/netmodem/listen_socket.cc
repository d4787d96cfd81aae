#include "netmodem/listen_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace netmodem {

namespace {

constexpr int kBacklog = 16;

std::string AddressText(const sockaddr* address, socklen_t size) {
  char host[NI_MAXHOST] = "";
  char port[NI_MAXSERV] = "";
  if (::getnameinfo(address, size, host, sizeof host, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return "unknown";
  }
  const std::string h = host;
  return (h.find(':') != std::string::npos ? "[" + h + "]" : h) + ":" + port;
}

bool IsListeningStream(int fd) {
  int listening = 0, type = 0;
  socklen_t size = sizeof listening;
  if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) {
    return false;
  }
  size = sizeof type;
  return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
}

}  // namespace

int ListenTcp(const std::string& host, int port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const std::string where = host + ":" + service;
  const int rc =
      ::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    error = "cannot listen on " + where + ": " + ::gai_strerror(rc);
    errno = EADDRNOTAVAIL;
    return -1;
  }
  int failure = EADDRNOTAVAIL;
  int listener = -1;
  for (addrinfo* a = found; a != nullptr && listener < 0; a = a->ai_next) {
    const int fd =
        ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      failure = errno;
      continue;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, kBacklog) == 0) {
      listener = fd;
    } else {
      failure = errno;
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  if (listener < 0) {
    error = "cannot listen on " + where + ": " + std::strerror(failure);
    errno = failure;
  }
  return listener;
}

InheritedSockets InheritedSockets::FromEnvironment() {
  InheritedSockets sockets;
  const char* count_text = std::getenv("LISTEN_FDS");
  if (count_text == nullptr) return sockets;
  const char* pid_text = std::getenv("LISTEN_PID");
  if (pid_text != nullptr && std::atol(pid_text) != static_cast<long>(::getpid())) return sockets;
  const int count = std::atoi(count_text);
  constexpr int kFirst = 3;
  for (int fd = kFirst; fd < kFirst + std::min(count, 64); ++fd) {
    sockets.fds_.push_back(IsListeningStream(fd) ? fd : -1);
  }
  ::unsetenv("LISTEN_FDS");
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDNAMES");
  return sockets;
}

int InheritedSockets::Take(int port, std::size_t index) {
  int* chosen = nullptr;
  for (int& fd : fds_) {
    if (fd >= 0 && port != 0 && LocalPort(fd) == port) {
      chosen = &fd;
      break;
    }
  }
  if (port == 0 && index < fds_.size() && fds_[index] >= 0) chosen = &fds_[index];
  if (chosen == nullptr) return -1;
  const int fd = *chosen;
  *chosen = -1;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

int LocalPort(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return -1;
  if (address.ss_family == AF_INET)
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  }
  return -1;
}

int AcceptConnection(int listening_fd, std::string& peer, bool non_blocking) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  const int fd = ::accept4(listening_fd, reinterpret_cast<sockaddr*>(&address), &size,
                           SOCK_CLOEXEC | (non_blocking ? SOCK_NONBLOCK : 0));
  if (fd >= 0) peer = AddressText(reinterpret_cast<const sockaddr*>(&address), size);
  return fd;
}

std::string PeerOf(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return "unknown";
  return AddressText(reinterpret_cast<const sockaddr*>(&address), size);
}

bool PeerGone(int fd) {
  pollfd p{fd, static_cast<short>(POLLRDHUP), 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace netmodem
