// A real serial port with a Hayes modem behind it: termios settings from the
// board's line settings, non-blocking reads and writes, the carrier from DCD.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/port.h"

struct termios;

namespace platform {

// The board's line settings written into a termios (raw, CLOCAL, no HUPCL,
// no flow control, 8N1 or 7E1, the speed when it is one the driver knows).
void ApplyLineSettings(termios& t, const LineSettings& settings);

// The port is raw, 8N1 (or 7E1 with even_seven), without flow control, with
// CLOCAL so that opening does not wait for the carrier and without HUPCL, so
// that closing or reopening never drops DTR and so never hangs up a call.
// Close() only closes the channel: the device stays open (DTR as it was) until
// the port is destroyed, and the next Open() re-applies the settings to it.
//
// The carrier is the DCD line (TIOCMGET, TIOCM_CAR). A device without modem
// lines (a pseudo-terminal, where TIOCMGET fails) reports no carrier, unless
// `carrier_file` is set (COM_CARRIER_FILE=): then the carrier is present while
// that file exists. That is a bench and test aid for running the board over a
// pty: touch the file to raise the carrier, remove it to drop the call.
//
// Writes wait while the driver holds `transmit_buffer` bytes or more (read
// with TIOCOUTQ), so that output stops soon when the board stops writing, as
// with the small buffer of a DOS port; a write that makes no progress for 10
// seconds fails. The receive buffer of the tty layer (4 KiB of line
// discipline behind 64 KiB of flip buffers) cannot be set from user space; it
// is never smaller than the 1 to 9999 bytes the board may ask for, so the
// size asked is met as a lower bound.
//
// Lent to a child program, the device itself becomes the child's standard
// input, output and error, blocking and in the modes a child expects of its
// line (see SetChildLineModes); the board's settings and its non-blocking use
// come back with the loan. The carrier is watched as above.
class SerialPort : public Port {
 public:
  SerialPort(std::string device, std::string carrier_file);
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  bool Open(const LineSettings& settings) override;
  void Close() override;
  bool Write(std::string_view bytes) override;
  std::string ReadAvailable() override;
  bool Carrier() override;
  std::unique_ptr<LineLoan> LendToChild(bool binary) override;

  int fd() const { return fd_; }

 private:
  bool Apply(const LineSettings& settings);

  std::string device_;
  std::string carrier_file_;
  int fd_ = -1;
  bool channel_open_ = false;
  int transmit_buffer_ = 0;
};

}  // namespace platform
