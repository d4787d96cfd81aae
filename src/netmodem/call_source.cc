#include "netmodem/call_source.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>

namespace netmodem {

CallSource::~CallSource() {
  if (listening_fd_ >= 0) ::close(listening_fd_);
}

int CallSource::BoundPort() const {
  return listening_fd_ < 0 ? 0 : std::max(LocalPort(listening_fd_), 0);
}

bool CallSource::Listen(InheritedSockets& inherited, std::size_t index, std::string& error) {
  if (listening_fd_ < 0) {
    listening_fd_ = inherited.Take(where_.port, index);
    inherited_ = listening_fd_ >= 0;
    std::string bind_error;  // errno tells it
    if (listening_fd_ < 0) listening_fd_ = ListenTcp(where_.host, where_.port, bind_error);
    if (listening_fd_ < 0) return false;
  }
  if (!started_) {
    started_ = Start(error);
    if (!started_) errno = EINVAL;
  }
  return started_;
}

}  // namespace netmodem
