// One SSH caller: the handshake, the log-in and the one interactive channel,
// run on a thread of its own, and then the caller's bytes as a plain byte
// stream the board's line sits on. The stream is a local socket: the board
// reads and writes it like the telnet line's socket and can hand it to a
// batch file as it is; what goes in and out is the caller's bytes unchanged.
//
// Any user name is taken and no password asked: "none", password and
// keyboard-interactive log-ins are all accepted as they come, the board's own
// log-on being the authentication. One session channel with a pty request and
// a shell is granted; exec, subsystems (sftp), port forwarding either way,
// agent and X11 forwarding and further channels are refused. A connection
// that has no shell open within the handshake bound is dropped.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/port.h"

struct ssh_event_struct;
struct ssh_session_struct;

namespace netmodem {

class SshSession {
 public:
  enum class State {
    kHandshake,  // key exchange, log-in, channel and shell still to come
    kOpen,       // the shell channel is open: the board may take the call
    kClosed,     // the caller is gone, or never got as far as a shell
  };

  // Bytes kept in flight each way between the caller and the board's end.
  static constexpr std::size_t kBufferBytes = 16 * 1024;

  // Made by SshListener::Accept. Takes `session` (accepted on a connection,
  // keys set, nothing exchanged yet) and `socket_fd`, a duplicate of that
  // connection kept to end a wait in the key exchange, and starts the
  // session's thread. `peer` is the caller's address as "HOST:PORT". The
  // handshake ends within `handshake_seconds`; `handshake_over` (may be
  // empty) is called once, on the session's thread, when it has ended either
  // way, and `state_changed` (may be empty) there after each change of state().
  SshSession(ssh_session_struct* session, int socket_fd, std::string peer, int handshake_seconds,
             std::function<void()> handshake_over, std::function<void()> state_changed = {});
  // Drops the caller (if still there) and waits for the thread.
  ~SshSession();
  SshSession(const SshSession&) = delete;
  SshSession& operator=(const SshSession&) = delete;

  State state() const { return state_.load(); }
  const std::string& peer() const { return peer_; }
  // The terminal type of the pty request ("xterm-256color"), empty before.
  std::string terminal_type() const;
  // From the pty request and every window change since; 80x24 until one came.
  platform::WindowSize window() const;
  // Counts the window sizes that came; a line polls it to see a change.
  int window_changes() const;
  // Why the connection ended or what was refused, for the SysOp's log:
  // "no shell within 30 seconds", "exec refused", ...; empty when nothing.
  std::string notes() const;

  // The board's end of the byte stream (non-blocking). Valid while the
  // session lives; reads end (0) when the caller is gone.
  int fd() const { return board_fd_; }
  // Up to `size` bytes the caller sent: the count, 0 when none are waiting,
  // -1 when the caller is gone.
  long Read(char* buffer, std::size_t size);
  // As much of `bytes` as the buffers take now, without waiting: the count
  // (0 when they are full), -1 when the caller is gone.
  long Send(std::string_view bytes);
  // Sends all of `bytes`, waiting while the buffers are full (as long as the
  // caller reads nothing: a line that must keep serving uses Send and polls
  // fd() instead); false when the caller is gone.
  bool Write(std::string_view bytes);
  // True once the caller is gone and everything he sent has been read.
  bool Closed();
  // Ends the call from the board's side: what was written still goes out,
  // for a few seconds at most, while the session lives (state() turns to
  // kClosed when it is done). Destroying the session drops the caller at once.
  void Hangup();

 private:
  friend class SshListener;
  using Clock = std::chrono::steady_clock;
  struct Pump;
  // Ends the handshake from the listener's side (too many at once), noting why.
  void DropForNewcomer(std::string why);
  // Ends the session's wait wherever it is; the thread then winds up.
  void Stop();
  void Run();
  // The steps of Run: false when the session ends there.
  bool KeyExchange(Pump& pump);
  bool OpenShell(Pump& pump, ssh_event_struct* event, Clock::time_point deadline);
  void Relay(Pump& pump, ssh_event_struct* event);
  void Note(std::string text);

  ssh_session_struct* session_;
  int socket_fd_;  // a duplicate of the caller's connection, owned; guarded by mutex_
  int board_fd_ = -1;
  int pump_fd_ = -1;
  int wake_fd_ = -1;
  std::string peer_;
  int handshake_seconds_;
  std::function<void()> handshake_over_;
  std::function<void()> state_changed_;

  std::atomic<State> state_{State::kHandshake};
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;  // guards the fields below
  std::string terminal_type_;
  platform::WindowSize window_;
  int window_changes_ = 0;
  std::string notes_;

  std::thread thread_;
};

}  // namespace netmodem
