// SSH callers that never finish their handshake, for the SSH listener's
// tests: one connection that sends the banner (or nothing) and stalls, and a
// flood of them from a few loopback addresses that dials again whenever the
// listener drops one, as an attacker's script would.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace testing_support {

// A connection to 127.0.0.1:`port` from 127.0.0.`from` that sends the SSH
// banner (or nothing, `banner` false) and then stalls; -1 when it is not
// made within 3 seconds (the listener's backlog full: a dropped SYN is sent
// again after one).
int StalledSshConnection(int port, int from, bool banner);

// Connections from 127.0.0.1 to 127.0.0.`addresses` in turn, one every few
// milliseconds, each stalled like the above; one the listener closes is
// closed here too and dialled again. At most `most_open` are open at once.
class StalledSshFlood {
 public:
  StalledSshFlood(int port, int addresses, int most_open = 256);
  ~StalledSshFlood();  // stops and closes every connection
  StalledSshFlood(const StalledSshFlood&) = delete;
  StalledSshFlood& operator=(const StalledSshFlood&) = delete;

 private:
  void Run(int port, int addresses, int most_open);
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Closes every descriptor of `fds` that is not -1.
void CloseAll(const std::vector<int>& fds);

}  // namespace testing_support
