// The call lent to a child program (a door, a transfer): relayed between the
// caller and the child's end of its line, past the modem.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "netmodem/network_modem.h"
#include "platform/port.h"

namespace netmodem {

// The caller's bytes go through his protocol to the child's end of its line
// (its terminal's master, or a transfer's channel), the child's output to
// the caller (over telnet with 0xFF doubled). The modem sees none of it: its
// escape sequence is not watched ("+++" inside a transfer is data) and its
// state stays as it was, and so does the character set: the child's bytes
// pass untranslated. A binary run has BINARY negotiated for its length on
// telnet; over SSH and the web the bytes pass unchanged both ways. The ways
// in are served meanwhile (a second caller is left for a free line, and
// hears the line is busy when there is none),
// and the child's end is not read while 64 KiB wait for the caller's socket.
// Once the caller is gone, the child's output is read and dropped, so that it
// never blocks on a full line while it is being ended.
class ChildLine : public platform::LineLoan {
 public:
  ChildLine(NetworkModem& modem, bool binary);
  ~ChildLine() override;

  int ChildDescriptor() const override { return -1; }
  bool Carrier() override { return connected_; }
  std::optional<platform::WindowSize> Window() const override { return window_; }
  void Serve(int terminal, int wake, int timeout_ms) override;
  void Drain(int terminal) override;

 private:
  bool Backlogged() const;
  void FromCaller();
  void FromChild(int terminal);
  // A write to the child's end: a socket's without SIGPIPE when the child
  // has closed it, a terminal's as it is.
  ssize_t PutToChild(int terminal, std::string_view bytes);
  void ToChild(int terminal);
  void ToCaller();
  // What the caller sent is acknowledged at once (see child_line.cc).
  void AcknowledgeAtOnce();
  void Lose();

  NetworkModem& modem_;
  const bool binary_;
  const std::optional<platform::WindowSize> window_;
  bool connected_ = false;
  bool terminal_ended_ = false;
  std::size_t from_child_ = 0;  // bytes read from the child's end
  std::string to_child_;
  bool child_end_is_socket_ = true;  // till a send says otherwise
  bool quick_acks_ = true;           // till the caller's stream refuses them
  double stalled_since_ = 0;         // since when the caller's socket takes nothing; 0: it does
  std::vector<char> chunk_;
};

}  // namespace netmodem
