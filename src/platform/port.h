// The serial line as the board sees it: a channel opened with line settings,
// written and read without waiting, the carrier-detect line, and lent to a
// child program for a door or a transfer. Backends: a real serial port with a
// Hayes modem, and the built-in network modem (netmodem/).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset.h"
#include "platform/wait_set.h"

namespace platform {

// The caller's terminal window, as his client reports it.
struct WindowSize {
  int columns = 80;
  int rows = 24;
};

// The caller's line lent to a child program (a door, a transfer) for the
// length of its run; the process runner drives it. Destroying the loan gives
// the line back to the board as it was before: its settings, the modem's
// state, the call.
class LineLoan {
 public:
  virtual ~LineLoan() = default;
  // The descriptor the child gets as its standard input, output and error;
  // -1 when the line cannot be handed over as it is: then the child gets a
  // pseudo-terminal of its own (a transfer a socket pair), whose master (the
  // board's end) the runner passes to Serve.
  virtual int ChildDescriptor() const = 0;
  // One turn of the run: waits at most timeout_ms, or until `wake` (a
  // descriptor, or -1) is readable, and meanwhile moves the bytes between the
  // caller and `terminal` (the non-blocking board's end of the child's
  // pseudo-terminal or socket pair, or -1).
  virtual void Serve(int terminal, int wake, int timeout_ms) = 0;
  // The child has ended: what it left in `terminal` goes to the caller.
  virtual void Drain(int terminal) = 0;
  // The caller is still there.
  virtual bool Carrier() = 0;
  // The window size the caller's client reported, for the child's terminal;
  // nullopt when none came.
  virtual std::optional<WindowSize> Window() const { return std::nullopt; }
};

struct LineSettings {
  std::string speed = "300";  // bits per second, as text
  bool even_seven = false;    // E71 instead of N81
  int receive_buffer = 1024;  // bytes
  int transmit_buffer = 30;   // bytes
  // A caller whose line takes nothing for this long is dropped (0: never).
  int stalled_caller_seconds = 0;
};

// What a port is on this machine, from VEKO.INI.
struct LineChoice {
  std::string device;        // COM1_DEVICE= or COM2_DEVICE=
  std::string telnet_speed;  // the connect speed the telnet modem reports
  std::string carrier_file;  // COM_CARRIER_FILE=
  CharsetSetting caller_charset = CharsetSetting::kAuto;  // CALLER_CHARSET=
  std::string ssh_host_key = "ssh_host_ed25519_key";      // SSH_HOST_KEY=
};

class Port {
 public:
  virtual ~Port() = default;
  // What the port is, known once VEKO.INI has been read, before its first
  // open. A port that is what it is ignores it.
  virtual void Choose(const LineChoice& choice) {}
  // (Re)opens the channel with these settings. Must not hang up a call in
  // progress: the board reopens the port at the connect speed. Returns false
  // when the device cannot be opened (errno tells why).
  virtual bool Open(const LineSettings& settings) = 0;
  virtual void Close() = 0;
  // Sends bytes as they are; false on a device error.
  virtual bool Write(std::string_view bytes) = 0;
  // Everything waiting, possibly nothing.
  virtual std::string ReadAvailable() = 0;
  // The board is about to wait (for input, the carrier, time): what the port
  // holds of its output goes out, and the set gets what ends the wait for
  // this line (its descriptors, its own timers). A port that cannot tell
  // asks to be looked at again within 5 ms.
  virtual void PrepareWait(WaitSet& set) { set.Within(0.005); }
  // The carrier-detect line.
  virtual bool Carrier() = 0;
  // The carrier as the port's last look at the line found it, for a look
  // right after ReadAvailable (a port that pumps its line need not pump it
  // again).
  virtual bool CarrierAsSeen() { return Carrier(); }
  // True for a modem built into the port (the network modem): it answers a
  // command as soon as the command is written, and takes the escape sequence
  // written with WriteEscape with no guard time before or after it. The
  // board then spends none of the pauses a modem on a wire needs.
  virtual bool ModemAnswersAtOnce() const { return false; }
  // Sends at once what the port still holds of the board's output (a port
  // that gathers output; the board is about to wait).
  virtual void Flush() {}
  // True while more of the board's output waits for the caller than the
  // line should hold: the board then waits before it writes more. Waits up
  // to wait_ms for the line to take some first.
  virtual bool Backlogged(int wait_ms) { return false; }
  // Writes the board's escape sequence to the modem.
  virtual bool WriteEscape(std::string_view sequence) { return Write(sequence); }
  // The board waits at its READY menu for a call (true), or is busy with
  // something else (false: starting, setting the modem up, a call). A modem
  // built into the port rings only while the board waits: a call that comes
  // meanwhile is held and rings as soon as it waits, or, with the modem off
  // hook, hears the line is busy. A modem on a wire rings when it rings.
  virtual void AwaitCall(bool waiting) {}
  // Lends the line to a child program; `binary` asks for an 8-bit clean path
  // both ways (a file transfer). Nullptr when there is no line to lend: the
  // child then runs on the board's own terminal.
  virtual std::unique_ptr<LineLoan> LendToChild(bool binary) { return nullptr; }
  // How the caller of the call under way came in, for NODE.LOG ("Via ssh
  // from 127.0.0.1:51514"); empty for a call on a wire.
  virtual std::string CallOrigin() const { return {}; }
  // The caller's window size (80x24 when his client reported none).
  virtual WindowSize CallerWindow() const { return {}; }
  // What the line has to tell the SysOp's log since the last look (a caller
  // who never got as far as ringing, and why), one line each.
  virtual std::vector<std::string> TakeLineNotes() { return {}; }
  // Why the last Open() failed, when errno alone does not tell it; empty
  // otherwise.
  virtual std::string OpenError() const { return {}; }
};

// COM_PORT 0: no line at all.
class NoPort : public Port {
 public:
  void PrepareWait(WaitSet&) override {}
  bool Open(const LineSettings&) override { return true; }
  void Close() override {}
  bool Write(std::string_view) override { return true; }
  std::string ReadAvailable() override { return {}; }
  bool Carrier() override { return false; }
};

}  // namespace platform
