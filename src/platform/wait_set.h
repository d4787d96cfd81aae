// What one wait of the board watches: the descriptors (the line's sockets,
// the console's keyboard) that end it when they are ready to read or to
// write, and how long it may last at the most. The console and the line fill
// it in; the clock waits on it. No I/O.
#pragma once

#include <algorithm>

namespace platform {

class WaitSet {
 public:
  static constexpr int kMostDescriptors = 32;

  struct Watch {
    int fd = -1;
    bool read = false;
    bool write = false;
  };

  explicit WaitSet(double longest_seconds) : seconds_(std::max(0.0, longest_seconds)) {}

  void Read(int fd) { Add(fd, true, false); }
  void Write(int fd) { Add(fd, false, true); }
  void Add(int fd, bool read, bool write) {
    if (fd < 0 || count_ == kMostDescriptors) return;
    watches_[count_++] = {fd, read, write};
  }
  // The wait ends after `seconds` at the latest (0: look again at once).
  void Within(double seconds) { seconds_ = std::clamp(seconds, 0.0, seconds_); }

  int size() const { return count_; }
  const Watch& operator[](int i) const { return watches_[i]; }
  double seconds() const { return seconds_; }

 private:
  Watch watches_[kMostDescriptors];
  int count_ = 0;
  double seconds_;
};

}  // namespace platform
