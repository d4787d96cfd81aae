// The telnet protocol between a caller's client and the board, through
// libtelnet: network bytes in, the caller's keys and negotiation replies out;
// board data out with 0xFF escaped. No I/O.
#pragma once

#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace netmodem {

// The board offers WILL ECHO and WILL SGA (and asks DO SGA), so that a telnet
// client sends every key at once and leaves the echo to the board; every
// other option is refused, answered once per request (no option loops).
//
// The caller's line ends: CR LF, CR NUL, a lone CR and a lone LF (a raw TCP
// client such as nc sends LF only) each become one CR, also when a CR ends
// one read and its LF begins the next. NUL bytes are dropped. IAC IP becomes
// Ctrl-C and IAC EC a backspace. A client that speaks no telnet at all works:
// its bytes are plain data (it sees the six bytes of the offers once).
//
// Hostile input stays bounded: libtelnet holds at most 16 KiB of one
// subnegotiation; past that the rest up to IAC SE is dropped. A client that
// starts a compressed stream toward us (nothing we offered) has the rest of
// that read dropped and the protocol state started afresh.
class TelnetCodec {
 public:
  TelnetCodec();
  ~TelnetCodec();
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  // The offers, sent once when the connection is taken. The board also asks
  // for the window size (DO NAWS) and, with `ask_terminal_type`, for the
  // terminal type (DO TERMINAL-TYPE, then SEND once the client agrees).
  void Start(bool ask_terminal_type = false);
  void FromNetwork(std::string_view bytes);
  void FromBoard(std::string_view bytes);

  // The caller's keys.
  std::string TakeData();
  // Bytes to send to the caller.
  std::string TakeNetwork();
  // Appends what TakeNetwork would give to `out`, keeping the codec's room.
  template <typename Out>
  void MoveNetworkTo(Out& out) {
    if (network_.empty()) return;
    out += network_;
    network_.clear();
  }
  // True when board bytes would pass the codec unchanged (there is no IAC
  // among them to escape): then they may skip it.
  bool PassesUnchanged(std::string_view bytes) const {
    return telnet_ != nullptr && bytes.find('\xff') == std::string_view::npos;
  }
  std::size_t PendingNetwork() const { return network_.size(); }

  // The client agreed to leave the echo to the board (it sent DO ECHO).
  bool EchoByBoard() const { return echo_by_board_; }

  // The terminal type question is over: answered, refused, or never asked.
  bool TerminalTypeSettled() const { return terminal_type_settled_; }
  // The client's terminal type ("XTERM-256COLOR"), empty when none came.
  const std::string& TerminalType() const { return terminal_type_; }
  // The window size the client reported (NAWS): columns and rows, 0 when
  // none came.
  int WindowColumns() const { return window_columns_; }
  int WindowRows() const { return window_rows_; }

  // A file transfer: asks for TRANSMIT-BINARY both ways (WILL and DO) and
  // passes the caller's bytes on as they come: CR NUL, CR LF and NUL stay,
  // IP and EC are no keys (IAC IAC is still one 0xFF). Off gives BINARY up
  // again (WONT, DONT) and goes back to folding line ends. A client that
  // refuses BINARY is still read unfolded while it is on.
  void SetBinary(bool on);
  bool Binary() const { return binary_; }

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Handle(const telnet_event_t& event);
  void CallerBytes(const char* bytes, std::size_t size);
  void Restart();

  telnet_t* telnet_ = nullptr;
  std::string data_;
  std::string network_;
  bool after_cr_ = false;  // the last key was a CR: a following LF or NUL is its pair
  bool skipping_subnegotiation_ = false;
  bool compressed_ = false;  // the client started a compressed stream
  bool echo_by_board_ = false;
  bool binary_ = false;
  bool terminal_type_settled_ = true;
  std::string refusal_tail_;  // the last bytes of the previous read, while the type is asked
  std::string terminal_type_;
  int window_columns_ = 0, window_rows_ = 0;
};

}  // namespace netmodem
