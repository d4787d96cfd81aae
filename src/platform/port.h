// The serial line as the board sees it: a channel opened with line settings,
// written and read without waiting, and the carrier-detect line. Backends: a
// real serial port with a Hayes modem, and the built-in telnet modem.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct LineSettings {
  std::string speed = "300";  // bits per second, as text
  bool even_seven = false;    // E71 instead of N81
  int receive_buffer = 1024;  // bytes
  int transmit_buffer = 30;   // bytes
};

// What a port is on this machine, from VEKO.INI.
struct LineChoice {
  std::string device;        // COM1_DEVICE= or COM2_DEVICE=
  std::string telnet_speed;  // the connect speed the telnet modem reports
  std::string carrier_file;  // COM_CARRIER_FILE=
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
  // The carrier-detect line.
  virtual bool Carrier() = 0;
};

// COM_PORT 0: no line at all.
class NoPort : public Port {
 public:
  bool Open(const LineSettings&) override { return true; }
  void Close() override {}
  bool Write(std::string_view) override { return true; }
  std::string ReadAvailable() override { return {}; }
  bool Carrier() override { return false; }
};

}  // namespace platform
