// A caller of the end-to-end transfer tests: a telnet client over TCP that
// agrees to BINARY, ECHO and SGA, reads the board's text, types keys, and
// lends its connection to a real protocol driver (rz or sz of lrzsz) the
// way a terminal program does, with 0xFF doubled on the way out and IAC IAC
// undone on the way in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

class TelnetCaller {
 public:
  // Connects, retrying for a few seconds. With `no_delay` (TCP_NODELAY) as
  // PuTTY, SyncTERM or OpenSSH do; without it as the system's telnet (and so
  // ztelnet), which holds a short send back till the last is acknowledged.
  explicit TelnetCaller(int port, bool no_delay = true);
  ~TelnetCaller();
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Waits for `text` after the previous match and moves past it.
  bool Expect(std::string_view text, double seconds);
  void Send(std::string_view keys);
  struct DriverRun {
    // On a pseudo-terminal of its own, as a terminal program such as zssh
    // runs it (lrzsz then throws away what it wrote last and the terminal
    // program had not read yet, as it puts the terminal back), instead of a
    // socket.
    bool on_terminal = false;
    // > 0: once that many bytes have reached the driver, the caller drops
    // the connection (and kills the driver).
    std::size_t hang_up_after = 0;
    // > 0: once that many bytes have reached the driver, it gets SIGINT, as
    // from the caller's Ctrl-C (lrzsz sends its cancel run and ends).
    std::size_t interrupt_after = 0;
  };
  // Runs the driver in `directory` on the connection until it ends; what
  // came after the last match goes to it first. The driver's exit status, or
  // -1.
  int RunDriver(const std::vector<std::string>& argv, const std::string& directory,
                const DriverRun& run);
  int RunDriver(const std::vector<std::string>& argv, const std::string& directory) {
    return RunDriver(argv, directory, DriverRun{});
  }
  void HangUp();
  // The board's text since the previous match.
  std::string Rest() const { return text_.substr(mark_); }
  // All of the board's text the caller has read (what his screen showed),
  // outside what went to his drivers.
  const std::string& text() const { return text_; }
  // Bytes that reached the driver in the last RunDriver.
  std::size_t driver_bytes() const { return driver_bytes_; }
  // Seconds since the driver of the last RunDriver was last given a byte or
  // gave one.
  double SecondsSinceDriverByte() const;

 private:
  // Reads what the network has within `timeout_ms` into `text_`, or into
  // `to_driver_` while a driver runs; false when the connection closed.
  bool Pump(int timeout_ms);
  void Decode(std::string_view bytes);
  void Negotiate(unsigned char command, unsigned char option);
  void SendRaw(std::string_view bytes);

  int fd_ = -1;
  std::string text_;
  std::size_t mark_ = 0;
  bool driving_ = false;
  std::string to_driver_;
  std::string to_network_;
  std::size_t driver_bytes_ = 0;
  double last_driver_byte_ = 0;
  enum class State { kData, kIac, kOption, kSub, kSubIac } state_ = State::kData;
  unsigned char command_ = 0;
  bool remote_on_[256] = {};  // the board WILL
  bool local_on_[256] = {};   // we WILL
};

}  // namespace e2e
