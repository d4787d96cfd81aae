// The line's listening sockets, one helper for every way in: a socket bound
// here, or one the run was started with (LISTEN_FDS), and what the line needs
// of the connections taken off them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace netmodem {

// A TCP socket listening on HOST:PORT (host empty: every address; port 0: a
// free one), non-blocking and closed on exec; -1 with errno set and the
// reason in `error`.
int ListenTcp(const std::string& host, int port, std::string& error);

// The listening sockets this run was started with, as a service manager or
// the demo's loader passes them: LISTEN_FDS sockets from descriptor 3 on,
// LISTEN_PID naming this process when it is set. Read once from the
// environment, whose variables are then removed so that child programs do
// not see them.
class InheritedSockets {
 public:
  static InheritedSockets FromEnvironment();
  // The one bound to `port`, or for port 0 the one in place `index`; -1 when
  // there is none. The one taken is made non-blocking and is not passed on
  // to child programs.
  int Take(int port, std::size_t index);

 private:
  std::vector<int> fds_;  // in their order; -1 for one that is no listening stream socket
};

// The TCP port a socket is bound to, or -1.
int LocalPort(int fd);

// The next connection waiting on `listening_fd`, closed on exec (and
// non-blocking unless asked otherwise), with the caller's address in `peer`;
// -1 when none is waiting (or none can be taken now: out of descriptors).
int AcceptConnection(int listening_fd, std::string& peer, bool non_blocking = true);

// "HOST:PORT" ("[v6-address]:PORT") of a connected socket's far end, or
// "unknown".
std::string PeerOf(int fd);

// The far end has shut its side or the connection failed, seen without
// reading.
bool PeerGone(int fd);

}  // namespace netmodem
