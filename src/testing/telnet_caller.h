// A caller whose telnet client answers the board's option offers at once, as
// real clients do: it takes the terminal type and window size options, says
// "ANSI" when asked for its terminal type and 80x24 for its window, and
// refuses every other option it is asked to take. Otherwise a plain TCP
// caller: connect, send, read until a text has come, hang up.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

class TelnetCaller {
 public:
  // Connects to 127.0.0.1:port.
  explicit TelnetCaller(int port, std::string terminal_type = "ANSI");
  ~TelnetCaller() { Hangup(); }
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  bool connected() const { return connected_; }
  void Send(std::string_view bytes);
  void Hangup();
  // Reads (answering options as they come) for at most `seconds`, until
  // `text` is among the data or the board closed.
  bool ReadUntil(std::string_view text, double seconds);
  // The board's data, telnet commands taken out.
  const std::string& data() const { return data_; }
  bool closed() const { return closed_; }

 private:
  void Take(unsigned char byte);
  void Answer(unsigned char verb, unsigned char option);

  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  std::string terminal_type_;
  std::string data_;
  // The telnet command being read, from its IAC on; empty between commands.
  std::string command_;
};

}  // namespace testing_support
