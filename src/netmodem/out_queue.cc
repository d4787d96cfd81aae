#include "netmodem/out_queue.h"

#include <errno.h>
#include <sys/socket.h>

#include <algorithm>

namespace netmodem {

namespace {

// What has gone out is cut off the front once it is this much and half of
// the whole: now and then, not at every send.
constexpr std::size_t kCompactAt = 16 * 1024;

}  // namespace

void OutQueue::Consume(std::size_t count) {
  head_ += std::min(count, size());
  if (head_ == bytes_.size()) {
    clear();
  } else if (head_ >= kCompactAt && head_ >= bytes_.size() / 2) {
    bytes_.erase(0, head_);
    head_ = 0;
  }
}

bool SendSome(int fd, OutQueue& out) {
  while (!out.empty()) {
    const std::string_view bytes = out.view();
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      out.Consume(static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      return sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  return true;
}

}  // namespace netmodem
