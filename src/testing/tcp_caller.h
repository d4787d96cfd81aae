// A caller speaking plain TCP to the telnet modem, for the platform tests:
// connect, send, read until a text has come or the board has closed, hang up.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

class TcpCaller {
 public:
  // Connects to 127.0.0.1:port; a receive buffer > 0 is set before that.
  explicit TcpCaller(int port, int receive_buffer = 0);
  ~TcpCaller() { Hangup(); }
  TcpCaller(const TcpCaller&) = delete;
  TcpCaller& operator=(const TcpCaller&) = delete;

  bool connected() const { return connected_; }
  void Send(std::string_view bytes);
  void Hangup();
  // Reads for at most `seconds`, until `text` has come or the board closed.
  bool ReadUntil(std::string_view text, double seconds);
  bool ClosedByServer(double seconds);
  // Every byte that came, as it came (telnet commands included).
  const std::string& received() const { return received_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  std::string received_;
};

}  // namespace testing_support
