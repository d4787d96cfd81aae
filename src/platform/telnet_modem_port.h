// The built-in telnet modem: TCP listeners (telnet, SSH, web) that look to
// the board like one auto-answer Hayes modem on a serial port. A connection
// rings, is answered with CONNECT and the carrier, and carries the call
// through the telnet codec, or over SSH or a browser's WebSocket as the
// caller's bytes unchanged.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset.h"
#include "platform/hayes_emulator.h"
#include "platform/listener_list.h"
#include "platform/port.h"
#include "platform/ssh_listener.h"
#include "platform/telnet_codec.h"
#include "platform/web_listener.h"

namespace platform {

// There is no thread of its own (an SSH caller's handshake and channel run on
// his session's thread, see ssh_session.h, a browser's HTTP and WebSocket on
// the web listener's, see web_listener.h; both reach the port as a local byte
// stream): the board's looks at the line (ReadAvailable, Carrier) pump the
// listeners and the connection without waiting: they poll the
// sockets (while the board is writing a display, once a millisecond at
// most), accept and read only what is there, send what is due, and run the
// modem's timers. A write only hands the bytes to the modem.
//
// One call at a time, whichever listener it comes on. A second caller while a
// call rings or is under way, or while the modem is off hook (ATH1), is told
// "The line is busy. Please call again later." and closed at once (an SSH
// caller on his channel once it is open). A call that rings unanswered for a
// minute is told there is no answer. An SSH caller rings only once his shell
// channel is open; a telnet caller, with the character set chosen per call,
// once his client has answered or refused the terminal type question (200 ms
// at most); a browser once its WebSocket is open, always in UTF-8. And any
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
// out, for a few seconds at most), and when the port is destroyed.
//
// Lent to a child program, the call is relayed between the caller and the
// child's pseudo-terminal through the codec, past the modem: its escape
// sequence is not watched ("+++" inside a transfer is data) and its state
// stays as it was, and so does the character set: the child's bytes pass
// untranslated. 0xFF is escaped both ways on telnet; a binary run has BINARY
// negotiated for its length. Over SSH the bytes pass unchanged both ways. The
// listeners are served meanwhile (a second caller still hears the line is
// busy), and the child's terminal is not read while 64 KiB wait for the
// caller's socket. The child's terminal has the caller's window size.
struct NetworkOptions {
  CharsetSetting charset = CharsetSetting::kCp437;
  std::string ssh_host_key = "ssh_host_ed25519_key";  // made on the first open when missing
  // The web terminal's folder (see WebListener::Options); empty: VEKO_WEB_DIR
  // from the environment, else the one the board was built with.
  std::string web_dir;
};

class TelnetModemPort : public Port {
 public:
  // Listeners one line takes at most.
  static constexpr std::size_t kMostListeners = 8;

  // One telnet listener, CP437 callers. `host` is a numeric address or a
  // name; `port` 0 takes a free port.
  TelnetModemPort(std::string host, int port, HayesOptions modem = {});
  TelnetModemPort(std::vector<Listener> listeners, HayesOptions modem, NetworkOptions options);
  ~TelnetModemPort() override;
  TelnetModemPort(const TelnetModemPort&) = delete;
  TelnetModemPort& operator=(const TelnetModemPort&) = delete;

  // The first open binds the listeners; false (errno set, OpenError telling
  // why for an SSH host key) when that fails. A listening socket on the same
  // port that the run was started with (LISTEN_FDS, as a service manager or
  // the demo's loader passes them; for port 0 the one in the same place of
  // the list) is taken instead: it outlives the run, so callers who dial
  // between two runs wait in its backlog. With it, once this run's call is
  // over, further callers are left there for the next run.
  bool Open(const LineSettings& settings) override;
  void Close() override;
  bool Write(std::string_view bytes) override;
  std::string ReadAvailable() override;
  void PrepareWait(WaitSet& set) override;
  bool Carrier() override;
  bool CarrierAsSeen() override;
  bool ModemAnswersAtOnce() const override { return true; }
  bool WriteEscape(std::string_view sequence) override;
  bool Backlogged(int wait_ms) override;
  void Flush() override;
  std::unique_ptr<LineLoan> LendToChild(bool binary) override;
  void AwaitCall(bool waiting) override;
  std::string CallOrigin() const override;
  WindowSize CallerWindow() const override;
  // The window size the caller's client reported, nullopt when none came.
  std::optional<WindowSize> ReportedWindow() const;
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
  Charset CallCharset() const { return encoder_.charset(); }

 private:
  class ChildLine;  // the call lent to a child program

  // Bytes on their way to a socket: appended at the back, taken from the
  // front without moving the rest each time.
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

  struct Connection {
    int fd = -1;                      // an SSH caller's: the session's stream
    std::unique_ptr<SshSession> ssh;  // the SSH caller's session, owning fd
    std::unique_ptr<WebCall> web;     // the browser caller's, owning fd
    OutQueue out;             // bytes not yet taken by the socket
    bool write_shut = false;  // the goodbye is out, our side is shut
    double deadline = 0;      // closed by then whatever is left
  };

  // One way in.
  struct Way {
    Listener where;
    int fd = -1;
    bool inherited = false;  // came with the run (see Open)
    std::unique_ptr<SshListener> ssh;
    std::unique_ptr<WebListener> web;  // serves fd on its own thread
  };

  static double Now();
  static void CloseConnection(Connection& connection);
  bool Listen();
  // Polls the listener and the caller (at most every millisecond unless
  // `flush`), runs the modem's timers, and sends what is due (all of it with
  // `flush`).
  void Pump(double now, bool flush);
  void Send(double now);
  void AcceptCallers(double now);
  void AcceptOn(Way& way, double now);
  // SSH callers whose shell has opened, and browsers whose WebSocket has,
  // become the call (or hear the line is busy); then the call rings when due.
  void ServeHandshakes(double now);
  // The call not rung yet rings once it is ready (a telnet caller's terminal
  // type settled) and the board waits for a call, or hears the line is busy.
  void RingWhenDue(double now);
  // A connection becomes the call, not rung yet.
  void TakeCall(Connection caller, Listener::Kind kind);
  // Browser calls whose WebSocket has opened ring (or hear the line is busy).
  void ServeWebCalls(double now);
  void ReadCaller(double now);
  // The caller's keys from what came off the network (telnet decoded).
  std::string FromNetwork(std::string_view bytes);
  // Board bytes onto the caller's connection (telnet encoded).
  void ToNetwork(std::string_view bytes);
  // Board bytes onto the caller's connection in his character set.
  void ToCaller(std::string_view bytes);
  // Moves the modem's output to the caller and acts on its hang-ups.
  void Settle(double now);
  // Caller gone or unreachable: the carrier drops.
  void LoseCall();
  void SayGoodbye(Connection connection, std::string_view text, double seconds, double now);
  // Tells the caller the line is busy and notes it for the SysOp's log.
  void TurnAwayBusy(Connection connection, Listener::Kind kind, const std::string& peer, double now);
  void PumpFarewells(double now);

  std::vector<Way> ways_;
  NetworkOptions options_;
  bool listening_ = false;
  std::string open_error_;
  bool channel_open_ = false;
  HayesEmulator modem_;
  Connection call_;
  std::unique_ptr<TelnetCodec> codec_;  // null for an SSH call
  Listener::Kind call_kind_ = Listener::Kind::kTelnet;
  std::string call_peer_;
  bool call_ringing_ = false;     // the call has rung the modem (see RingWhenDue)
  bool awaiting_call_ = true;     // the board waits for a call (see Port::AwaitCall)
  double terminal_type_by_ = 0;   // until when a telnet call waits for its terminal type
  CharsetEncoder encoder_{Charset::kCp437};
  CharsetDecoder decoder_{Charset::kCp437};
  std::vector<std::unique_ptr<SshSession>> handshakes_;
  std::vector<std::string> notes_;
  std::vector<Connection> farewells_;
  bool wrote_since_read_ = false;
  bool backlogged_ = false;   // the board waits until the backlog is down to half
  double last_poll_ = 0;
  double out_since_ = 0;      // when the oldest unsent byte was written
  double last_write_at_ = 0;  // the board's last write
  double blocked_since_ = 0;  // since when the caller's socket takes nothing; 0: it does
  int stalled_caller_seconds_ = 0;
  bool call_served_ = false;   // a call was answered and has ended
};

}  // namespace platform
