// Bytes on their way to a caller's socket, and the send that takes from the
// front of them what the socket takes now.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace netmodem {

// Appended at the back, taken from the front without moving the rest each
// time.
class OutQueue {
 public:
  bool empty() const { return head_ == bytes_.size(); }
  std::size_t size() const { return bytes_.size() - head_; }
  std::string_view view() const { return std::string_view(bytes_).substr(head_); }
  OutQueue& operator+=(std::string_view more) {
    bytes_ += more;
    return *this;
  }
  // The back, to append to in place.
  std::string& back() { return bytes_; }
  void Consume(std::size_t count);
  void clear() {
    bytes_.clear();
    head_ = 0;
  }

 private:
  std::string bytes_;
  std::size_t head_ = 0;
};

// Sends what the socket takes now, without waiting. False when the
// connection is broken.
bool SendSome(int fd, OutQueue& out);

}  // namespace netmodem
