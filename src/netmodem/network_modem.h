// The network modem: the line's ways in (telnet, SSH, a browser's WebSocket,
// see call_source.h) shown to the board as one auto-answer Hayes modem on a
// serial port. A connection rings, is answered with CONNECT and the carrier,
// and carries the call in its protocol.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netmodem/call_source.h"
#include "netmodem/hayes_emulator.h"
#include "netmodem/listener_list.h"
#include "netmodem/out_queue.h"
#include "platform/charset.h"
#include "platform/port.h"

namespace netmodem {

// There is no thread of its own (an SSH caller's handshake and channel run on
// his session's thread, see ssh_session.h, a browser's HTTP and WebSocket on
// the web listener's, see web_listener.h; both reach the modem as a local
// byte stream): the board's looks at the line (ReadAvailable, Carrier) pump
// the listeners and the connection without waiting: they poll the sockets
// (while the board is writing a display, once a millisecond at most), accept
// and read only what is there, send what is due, and run the modem's timers.
// A write only hands the bytes to the modem.
//
// One call at a time, whichever listener it comes on. Several runs of the
// board (lines) may share the listeners: a run whose line is free takes a
// caller off them at once; one with a call (ringing, under way, lent to a
// child, or an SSH caller alone in the first seconds of his handshake) or
// with the modem off hook (ATH1) leaves him there for a free line, and takes
// him only once the listener has stayed readable for kPatienceSeconds, which
// it does only when no line is free (and for as long again after the last
// such caller, at once). He is then told "The line is busy. Please call again
// later." and closed (an SSH caller on his channel once it is open). Nothing
// is shared between the runs but the listening sockets. A call that rings
// unanswered for a minute is told there is no answer. An SSH caller rings
// only once his shell channel is open; a telnet caller, with the character
// set chosen per call, once his client has answered or refused the terminal
// type question (200 ms at most) and, when the type does not tell, his
// terminal the charset probe (300 ms at most, see telnet_source.h); a
// browser once its WebSocket is open, always in UTF-8. And any
// call rings only while the board waits for one (AwaitCall): one that comes
// while the board starts and sets its modem up is held, its client's
// negotiation served, and rings as soon as the board waits.
//
// The caller's character set: in UTF-8 what the board sends is translated
// from CP437 and what the caller types back to CP437; a CP437 call passes
// bytes as they are.
//
// What the board writes goes out at once after a quiet spell; a run of
// writes (a display) gathers and goes out in large sends: at 16 KiB, when the
// board looks for input twice without writing in between (it waits at a
// prompt), at Flush, or at the board's next look 5 ms after it was written.
// What the caller does not take is held; past 64 KiB Backlogged tells the
// board to wait. A caller whose socket takes nothing for the stall time of
// the line settings is dropped, and so is one who lets more than 256 KiB
// pile up (a board that does not wait); the board sees either as lost
// carrier. What the caller sends is held until the board reads it, up to
// 64 KiB; past that the socket is no longer read, so TCP slows the caller
// down.
//
// Close() only closes the channel toward the board: the listener and the
// call stay, so that the board can reopen the port at the connect speed.
// The connection is closed on ATH0 or ATZ (after the last output has gone
// out, for a few seconds at most), and when the modem is destroyed.
//
// Lent to a child program, the call is relayed past the modem (see
// child_line.h).
struct NetworkOptions {
  platform::CharsetSetting charset = platform::CharsetSetting::kCp437;
  std::string ssh_host_key = "ssh_host_ed25519_key";  // made on the first open when missing
  // The web terminal's folder (see WebListener::Options); empty: VEKO_WEB_DIR
  // from the environment, else the one the board was built with.
  std::string web_dir;
};

class NetworkModem : public platform::Port {
 public:
  // Listeners one line takes at most.
  static constexpr std::size_t kMostListeners = 8;
  // How long a caller waits on a listener before a line that is not free
  // takes him to tell him it is busy: a free line takes him within
  // milliseconds.
  static constexpr double kPatienceSeconds = 1.5;

  // One telnet listener, CP437 callers. `host` is a numeric address or a
  // name; `port` 0 takes a free port.
  NetworkModem(std::string host, int port, HayesOptions modem = {});
  NetworkModem(std::vector<Listener> listeners, HayesOptions modem, NetworkOptions options);
  ~NetworkModem() override;
  NetworkModem(const NetworkModem&) = delete;
  NetworkModem& operator=(const NetworkModem&) = delete;

  // The first open binds the listeners; false (errno set, OpenError telling
  // why for an SSH host key) when that fails. A listening socket on the same
  // port that the run was started with (LISTEN_FDS, as a service manager or
  // the demo's loader passes them; for port 0 the one in the same place of
  // the list) is taken instead: it outlives the run, so callers who dial
  // between two runs wait in its backlog. With it, once this run's call is
  // over, further callers are left there for the next run.
  bool Open(const platform::LineSettings& settings) override;
  void Close() override;
  bool Write(std::string_view bytes) override;
  std::string ReadAvailable() override;
  void PrepareWait(platform::WaitSet& set) override;
  bool Carrier() override;
  bool CarrierAsSeen() override;
  bool ModemAnswersAtOnce() const override { return true; }
  bool WriteEscape(std::string_view sequence) override;
  bool Backlogged(int wait_ms) override;
  void Flush() override;
  std::unique_ptr<platform::LineLoan> LendToChild(bool binary) override;
  void AwaitCall(bool waiting) override;
  std::string CallOrigin() const override;
  platform::WindowSize CallerWindow() const override;
  // The window size the caller's client reported, nullopt when none came.
  std::optional<platform::WindowSize> ReportedWindow() const;
  std::string OpenError() const override { return open_error_; }
  // "SSH from 127.0.0.1:40312 dropped: exec refused, ..." for each SSH
  // connection that ended before its shell opened, "Busy: telnet caller from
  // 127.0.0.1:40312 turned away" for each caller who heard the line is busy
  // (16 kept at most).
  std::vector<std::string> TakeLineNotes() override;

  // The TCP port the first listener (or the n-th) listens on (the one chosen
  // when 0 was asked), or 0.
  int BoundPort(std::size_t listener = 0) const;
  // The SSH host key's fingerprint once open, empty without an SSH listener.
  std::string SshFingerprint() const;
  // The character set of the call under way.
  platform::Charset CallCharset() const { return encoder_.charset(); }

 private:
  friend class ChildLine;  // the call lent to a child program

  // A caller's connection and what waits to go out on it.
  struct Connection {
    std::unique_ptr<Caller> caller;  // null: none
    OutQueue out;
    bool write_shut = false;  // the goodbye is out, our side is shut
    double deadline = 0;      // closed by then whatever is left
    int fd() const { return caller ? caller->fd() : -1; }
  };

  // A way in and what the modem has seen of its listener.
  struct Way {
    std::unique_ptr<CallSource> source;
    double readable_since = 0;  // since when a caller waits on it; 0: none seen
    double busy_until = 0;      // no line was free a moment ago: callers hear so at once
    double rest_until = 0;      // readable, but nothing could be taken: left alone till then
  };

  static double Now();
  // The line is not free: it has a call (or one coming), is off hook, or is
  // lent to a child.
  bool Taken() const;
  bool Listen();
  // Polls the listener and the caller (at most every millisecond unless
  // `flush`), runs the modem's timers, and sends what is due (all of it with
  // `flush`).
  void Pump(double now, bool flush);
  void Send(double now);
  // Looks at the listeners and takes the callers waiting there, as far as
  // the line may (see the class comment).
  void LookAtListeners(double now);
  // Takes callers off the listener: while the line is free (the first
  // caller makes it taken), or with `all` every one waiting.
  void AcceptOn(Way& way, bool all, double now);
  // Callers that have come as far as a call (a telnet connection, an SSH
  // caller whose shell has opened, a browser whose WebSocket has) become the
  // call or hear the line is busy; then the call rings when due.
  void TakeCallers(double now);
  // The call not rung yet rings once it is ready (a telnet caller's terminal
  // type settled) and the board waits for a call, or hears the line is busy.
  void RingWhenDue(double now);
  // A connection becomes the call, not rung yet.
  void TakeCall(std::unique_ptr<Caller> caller, double now);
  // What a wait watches for the ways in: the listeners, the sources' own
  // signals, the farewells.
  void WatchWaysIn(platform::WaitSet& set, double now) const;
  void ReadCaller(double now);
  // Board bytes onto the caller's connection in his character set.
  void ToCaller(std::string_view bytes);
  // Moves the modem's output to the caller and acts on its hang-ups.
  void Settle(double now);
  // Caller gone or unreachable: the carrier drops.
  void LoseCall();
  void SayGoodbye(Connection connection, std::string_view text, double seconds, double now);
  // Tells the caller the line is busy and notes it for the SysOp's log.
  void TurnAwayBusy(Connection connection, double now);
  void PumpFarewells(double now);

  std::vector<Way> ways_;
  NetworkOptions options_;
  bool listening_ = false;
  std::string open_error_;
  bool channel_open_ = false;
  HayesEmulator modem_;
  Connection call_;
  bool call_ringing_ = false;  // the call has rung the modem (see RingWhenDue)
  bool awaiting_call_ = true;  // the board waits for a call (see Port::AwaitCall)
  platform::CharsetEncoder encoder_{platform::Charset::kCp437};
  platform::CharsetDecoder decoder_{platform::Charset::kCp437};
  std::vector<std::string> notes_;
  std::vector<Connection> farewells_;
  bool wrote_since_read_ = false;
  bool backlogged_ = false;  // the board waits until the backlog is down to half
  double last_poll_ = 0;
  double out_since_ = 0;      // when the oldest unsent byte was written
  double last_write_at_ = 0;  // the board's last write
  double blocked_since_ = 0;  // since when the caller's socket takes nothing; 0: it does
  int stalled_caller_seconds_ = 0;
  bool call_served_ = false;  // a call was answered and has ended
  bool lent_ = false;         // a child program has the call
};

}  // namespace netmodem
