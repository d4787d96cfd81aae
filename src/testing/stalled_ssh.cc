#include "testing/stalled_ssh.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace testing_support {

int StalledSshConnection(int port, int from, bool banner) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, ("127.0.0." + std::to_string(from)).c_str(), &local.sin_addr);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(static_cast<uint16_t>(port));
  remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  pollfd p{fd, POLLOUT, 0};
  int error = 0;
  socklen_t size = sizeof error;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 &&
       errno != EINPROGRESS) ||
      ::poll(&p, 1, 3000) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 ||
      error != 0) {
    ::close(fd);
    return -1;
  }
  const std::string text = "SSH-2.0-Stall_1.0\r\n";
  if (banner) ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  return fd;
}

StalledSshFlood::StalledSshFlood(int port, int addresses, int most_open)
    : thread_([=, this] { Run(port, addresses, most_open); }) {}

StalledSshFlood::~StalledSshFlood() {
  stop_ = true;
  thread_.join();
}

void StalledSshFlood::Run(int port, int addresses, int most_open) {
  std::vector<pollfd> open;
  for (int n = 0; !stop_; ++n) {
    // The listener's side closed: its data (the server's banner) is read
    // away until the end shows.
    ::poll(open.data(), open.size(), 0);
    for (std::size_t i = 0; i < open.size();) {
      bool gone = (open[i].revents & (POLLHUP | POLLERR)) != 0;
      if (!gone && (open[i].revents & POLLIN) != 0) {
        char buffer[512];
        const ssize_t n = ::recv(open[i].fd, buffer, sizeof buffer, 0);
        gone = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
      }
      if (gone) {
        ::close(open[i].fd);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        open[i].revents = 0;
        ++i;
      }
    }
    if (static_cast<int>(open.size()) < most_open) {
      if (const int fd = StalledSshConnection(port, 1 + n % addresses, n % 2 == 0); fd >= 0) {
        open.push_back({fd, POLLIN, 0});
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (const pollfd& p : open) ::close(p.fd);
}

void CloseAll(const std::vector<int>& fds) {
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace testing_support
