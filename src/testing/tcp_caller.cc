#include "testing/tcp_caller.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace testing_support {

namespace {

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TcpCaller::TcpCaller(int port, int receive_buffer) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receive_buffer > 0)
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

void TcpCaller::Send(std::string_view bytes) {
  ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void TcpCaller::Hangup() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TcpCaller::ReadUntil(std::string_view text, double seconds) {
  const double until = Seconds() + seconds;
  while (received_.find(text) == std::string::npos && !closed_ && fd_ >= 0 && Seconds() < until) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) {
      closed_ = true;
    } else {
      received_.append(buffer, static_cast<std::size_t>(got));
    }
  }
  return received_.find(text) != std::string::npos;
}

bool TcpCaller::ClosedByServer(double seconds) {
  ReadUntil("\x01never\x02", seconds);
  return closed_;
}

}  // namespace testing_support
