// The SSH way in to the line: takes the connections waiting on a listening
// socket and starts an SshSession for each, with the board's host key.
#pragma once

#include <memory>
#include <string>

#include "netmodem/ssh_host_key.h"
#include "netmodem/ssh_session.h"

struct ssh_bind_struct;

namespace netmodem {

class SshListener {
 public:
  struct Options {
    std::string host_key_path;   // made on the first start, see LoadOrMakeHostKey
    int handshake_seconds = 30;  // key exchange, log-in and shell together
    // Connections in the handshake at once, from one address and in all. One
    // more from an address that holds its share is closed at once; past the
    // total, the oldest handshake of the address holding the most (the
    // newcomer's own counted) is dropped for him. So callers that never
    // finish their handshake, from however few or many places, keep no
    // caller from elsewhere out.
    int most_handshakes = 32;
    int most_handshakes_per_address = 4;
  };

  // Over `listening_fd` (made non-blocking, not closed by the listener: the
  // loader may hold it). Null with the reason in `error` when the host key
  // cannot be read or made.
  static std::unique_ptr<SshListener> Create(int listening_fd, const Options& options,
                                             std::string& error);
  ~SshListener();
  SshListener(const SshListener&) = delete;
  SshListener& operator=(const SshListener&) = delete;

  int listening_fd() const { return listening_fd_; }
  const std::string& fingerprint() const { return fingerprint_; }
  // Readable once a session's state has changed (its shell has opened, or
  // it is over) since the last TakeStateChanges: the sessions' threads tell
  // nobody else.
  int StateChangesDescriptor() const;
  void TakeStateChanges();

  // The next waiting connection with its handshake started, or null when
  // none is waiting. A connection over its address's share is closed at once
  // and its address put in `turned_away`.
  std::unique_ptr<SshSession> Accept(std::string* turned_away = nullptr);

 private:
  SshListener(int listening_fd, const Options& options);

  int listening_fd_;
  Options options_;
  ssh_bind_struct* bind_ = nullptr;
  std::string fingerprint_;
  struct Handshakes;  // the connections in the handshake, shared with their sessions
  std::shared_ptr<Handshakes> handshakes_;
};

}  // namespace netmodem
