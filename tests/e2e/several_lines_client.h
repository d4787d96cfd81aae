// The telnet client of the several-lines load test's callers: connects over
// TCP and answers the board's options at once, as a terminal program does
// (BINARY, ECHO and SGA agreed, terminal type "ANSI", an 80x24 window,
// everything else refused), reads the board's text, types keys with 0xFF
// doubled, and lends the connection to a protocol driver (sz of lrzsz) for
// an upload. One client per thread; programs are started with posix_spawn,
// which is safe while other threads run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace several_lines {

// Runs a program in `directory` with the descriptors given as its standard
// input, output and error (error -1: /dev/null) and `keep_fd`, when >= 0,
// as its descriptor 3; the environment is this process's with the extra
// NAME=VALUE entries in place of its own of those names. Its process id, or -1. The program leads a
// process group of its own, so that all it starts can be ended with it.
int SpawnProgram(const std::vector<std::string>& argv, const std::string& directory,
                 const std::vector<std::string>& extra_environment, int input, int output,
                 int error_output, int keep_fd = -1);

class TelnetClient {
 public:
  TelnetClient() = default;
  ~TelnetClient() { HangUp(); }
  TelnetClient(const TelnetClient&) = delete;
  TelnetClient& operator=(const TelnetClient&) = delete;

  // Connects to 127.0.0.1:port, retrying while it is refused.
  bool Connect(int port, double seconds);
  bool connected() const { return fd_ >= 0; }
  void HangUp();

  // Keys as typed: 0xFF is doubled.
  void Send(std::string_view keys);
  // Reads what the board sends within `timeout_ms`; false once it has hung up.
  bool Pump(int timeout_ms);
  // The board's text of this connection, telnet commands taken out.
  const std::string& text() const { return text_; }

  // Runs the driver on the connection until it ends (at most `seconds`);
  // the board's bytes from text() position `from` on are its first input.
  // Its exit status, or -1 when it could not start or had to be killed.
  int RunDriver(const std::vector<std::string>& argv, const std::string& directory,
                std::size_t from, double seconds);

 private:
  void Decode(std::string_view bytes, std::string& data);
  void Negotiate(unsigned char command, unsigned char option);
  void SubNegotiation();
  // Queues the bytes for the network and writes what the socket takes now;
  // `wait` waits for the socket until all is written.
  void Write(std::string_view bytes, bool wait);

  int fd_ = -1;
  std::string text_;
  std::string out_;
  enum class State { kData, kIac, kOption, kSub, kSubIac } state_ = State::kData;
  unsigned char command_ = 0;
  std::string sub_;
  bool remote_on_[256] = {};  // the board WILL
  bool local_on_[256] = {};   // we WILL
};

}  // namespace several_lines
