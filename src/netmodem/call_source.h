// A way in to the line as the network modem sees it: a listening socket that
// yields callers (telnet_source.h, ssh_source.h, web_source.h), each a byte
// stream with the protocol of its kind around the caller's bytes. The modem
// holds the call, the source only what comes before it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netmodem/listen_socket.h"
#include "netmodem/listener_list.h"
#include "netmodem/out_queue.h"
#include "platform/charset.h"
#include "platform/port.h"

namespace netmodem {

// One caller's connection. Its descriptor is what the modem polls, reads
// and writes: a telnet caller's socket, or the local stream an SSH session
// or a browser call is relayed through (see ssh_session.h, web_listener.h).
// Destroying a caller drops him.
class Caller {
 public:
  Caller(Listener::Kind kind, int fd, std::string peer)
      : kind_(kind), fd_(fd), peer_(std::move(peer)) {}
  virtual ~Caller() = default;
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  Listener::Kind kind() const { return kind_; }
  int fd() const { return fd_; }
  // "HOST:PORT" of the caller.
  const std::string& peer() const { return peer_; }

  // The connection's own start is over and the call may ring (a telnet
  // client has told its terminal type, or had its time); it goes on with
  // that start as it is asked.
  virtual bool ReadyToRing(double now) { return true; }
  // Seconds until ReadyToRing turns true by time alone; below zero, never.
  virtual double SecondsToReady(double now) const { return -1; }
  // The caller's character set under the board's setting.
  virtual platform::Charset CallCharset(platform::CharsetSetting setting) const = 0;
  // The window size his client reported, nullopt when none came.
  virtual std::optional<platform::WindowSize> Window() const = 0;

  // The caller's bytes in what came off the network.
  virtual std::string FromNetwork(std::string_view bytes) { return std::string(bytes); }
  // Bytes for the caller onto `out` as the protocol carries them.
  virtual void ToNetwork(std::string_view bytes, OutQueue& out) { out += bytes; }
  // What the protocol has to send of its own (answers to the client) onto
  // `out`; before any ToNetwork.
  virtual void MoveProtocolTo(OutQueue& out) {}
  // An 8-bit clean path both ways for a file transfer, or back.
  virtual void SetBinary(bool on) {}
  // The caller is to hear the line is busy (a browser's page is told so).
  virtual void TurnAway() {}
  // The connection has ended on its own side of the stream (an SSH session
  // that has wound up).
  virtual bool Ended() const { return false; }

 private:
  const Listener::Kind kind_;
  const int fd_;
  const std::string peer_;
};

// A listener of one kind and the connections taken off it that are not
// callers yet.
class CallSource {
 public:
  explicit CallSource(Listener where) : where_(std::move(where)) {}
  // Closes the listening socket.
  virtual ~CallSource();
  CallSource(const CallSource&) = delete;
  CallSource& operator=(const CallSource&) = delete;

  const Listener& where() const { return where_; }
  int listening_fd() const { return listening_fd_; }
  // The listening socket came with the run (it outlives the run).
  bool inherited() const { return inherited_; }
  // The TCP port listened on (the one chosen when 0 was asked), or 0.
  int BoundPort() const;

  // Listens on the socket the run was started with for this place (this is
  // the `index`-th way in), else on a new one, then starts what the kind
  // needs (a host key, a thread). False with errno set, and `error` telling
  // why when errno alone does not. Once it has succeeded it does nothing.
  bool Listen(InheritedSockets& inherited, std::size_t index, std::string& error);

  // Takes one connection waiting on the listener; false when none was
  // waiting. A source that serves its listener on a thread of its own lets
  // the thread take them instead (and returns false).
  virtual bool AcceptOne(double now) = 0;
  // Leaves further connections on the listener (for another line, or the
  // next run): only a source with a thread of its own has anything to do.
  virtual void Hold() {}
  // True for a source whose thread takes the connections while it is not
  // held: its listener is then none of the modem's business.
  virtual bool AcceptsOnItsOwn() const { return false; }
  // The next caller whose connection has come as far as being a call, or
  // null.
  virtual std::unique_ptr<Caller> TakeCaller(double now) = 0;
  // Connections taken that may still become callers (SSH handshakes).
  virtual bool Pending() const { return false; }
  // Readable when TakeCaller may have something new because of a thread of
  // the source's own; -1 when there is no such thread.
  virtual int WakeDescriptor() const { return -1; }
  // The SSH host key's fingerprint once started; empty for other kinds.
  virtual std::string Fingerprint() const { return {}; }
  // What the SysOp's log is to hear (connections that ended before they
  // became callers), appended to `notes`.
  virtual void TakeNotes(std::vector<std::string>& notes) {}

 protected:
  virtual bool Start(std::string& error) { return true; }

 private:
  const Listener where_;
  int listening_fd_ = -1;
  bool inherited_ = false;
  bool started_ = false;
};

}  // namespace netmodem
