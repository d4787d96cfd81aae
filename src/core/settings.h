// The system settings of VEKO.INI: read once at start-up (config/), fixed for
// the run.
#pragma once

#include <string>

#include "platform/charset.h"

namespace core {

struct Settings {
  std::string baud_rate = "300";  // BAUD_RATE=: the line speed until a call connects
  int carrier_detect_timer = 30;  // CARRIER_DETECT_TIMER= 1-60, absent 30, out of range 10
  int com_port = 1;               // COM_PORT= 0-2; 0 = no line
  std::string com_port_text = "1";
  int download_upload_ratio = 1;                 // DOWNLOAD_UPLOAD_RATIO= 0-999
  int message_lines = 25;                        // MESSAGE_LINES= 25-999
  int message_scroll_rate = 100;                 // MESSAGE_SCROLL_RATE= 25-9999
  std::string modem_ini = "ate0f1m0q0v1x1s0=1";  // MODEM_INI=, first 40 characters
  int modem_timer = 2;                           // MODEM_TIMER= 1-9 seconds
  int new_user_access = 60;                      // NEW_USER_ACCESS= / NEW_USER_TIME= 0-1440
  int new_user_security = 0;                     // NEW_USER_SECURITY= 0-899
  int node_log_buffer = 0;                       // NODE_LOG_BUFFER= 0-999 lines
  int security_to_read = 0;                      // SECURITY_TO_READ= 0-999
  int security_to_write = 0;
  int security_to_upload = 0;
  int security_to_download = 0;
  int security_to_open_doors = 0;
  std::string sysop = "SysOp";  // SYSOP=, first 50 characters
  // SYSOP_DOS_PASSWORD=, first 25 characters. Absent (or given empty): a line
  // feed, which no prompt accepts as typed input, so the DOS command stays
  // closed until a password is configured.
  std::string sysop_dos_password = "\n";
  std::string upload_path;    // UPLOAD_PATH=, first 53 characters, upper-cased, ends in "\"
  int modem_status_port = 1;  // the port whose carrier line is read

  // Keys of this machine, text values taken whole (trimmed):
  // COM1_DEVICE=, COM2_DEVICE=: what each port is here, a serial device path
  //   or telnet:[HOST:]PORT for the built-in telnet modem.
  // PRINTER=: the file or device that /ER and /LP lines are appended to, a
  //   board name looked up like any other (empty means printer.log).
  // TELNET_SPEED=: the speed the telnet modem reports in its CONNECT message.
  // COM_CARRIER_FILE=: see platform/line_port.h; empty by default.
  std::string com1_device = "/dev/ttyS0";
  std::string com2_device = "/dev/ttyS1";
  std::string printer = "printer.log";
  std::string telnet_speed = "38400";
  // NETWORK_TRANSFER_SPEED=: bits per second a download is estimated at on
  // the telnet modem, whose CONNECT speed is only a figure (files/transfers.h).
  std::string network_transfer_speed = "10000000";
  std::string carrier_file;
  // CALLER_CHARSET=: AUTO (per call from the terminal type), CP437 or UTF-8;
  // anything else is AUTO, with an error line.
  platform::CharsetSetting caller_charset = platform::CharsetSetting::kAuto;
  // SSH_HOST_KEY=: the SSH listener's host key file, in the board directory
  // unless a path is given.
  std::string ssh_host_key = "ssh_host_ed25519_key";
  // LOGIN_TIMER= 30-3600 seconds, absent or out of range 600: the longest a
  // log-in may take, from LOGIN.BLT to admission (see users/logon.cc).
  int login_timer = 600;
  // LINES= 1-16, absent or out of range 1: how many lines the board
  // directory runs (the loader starts that many, each run given /LI:n).
  // With more than one, callers see who is on the other lines.
  int lines = 1;
};

}  // namespace core
