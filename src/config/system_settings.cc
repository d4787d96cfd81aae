#include "config/system_settings.h"

#include <string>

#include "config/ini_file.h"
#include "core/board.h"
#include "core/error_context.h"
#include "core/events.h"
#include "core/switches.h"
#include "io/error_line.h"
#include "io/safe_file_name.h"
#include "logs/node_log.h"
#include "store/text_file.h"
#include "text/text.h"

namespace config {

namespace {

// A numeric setting: the number read from the value, rounded, and kept only
// inside its range; anything else (letters read as 0, too large for 16 bits)
// gives the out-of-range value.
int Number(const IniLine& line, int min, int max, int out_of_range) {
  return core::Clamp(text::RoundToInteger(line.number), min, max, out_of_range);
}

std::string FirstChars(const std::string& value, std::size_t length) {
  return value.substr(0, length);
}

void Apply(core::Settings& s, const IniLine& line) {
  const std::string& key = line.key;
  const std::string& value = line.value;
  if (key == "BAUD_RATE=") {
    s.baud_rate = value;
  } else if (key == "CARRIER_DETECT_TIMER=") {
    s.carrier_detect_timer = Number(line, 1, 60, 10);
  } else if (key == "COM_PORT=") {
    s.com_port = Number(line, 0, 2, 1);
    s.com_port_text = text::NumStr(s.com_port);
    if (s.com_port != 0) s.modem_status_port = s.com_port;
  } else if (key == "DOWNLOAD_UPLOAD_RATIO=") {
    s.download_upload_ratio = Number(line, 0, 999, 1);
  } else if (key == "MESSAGE_LINES=") {
    s.message_lines = Number(line, 25, 999, 25);
  } else if (key == "MESSAGE_SCROLL_RATE=") {
    s.message_scroll_rate = Number(line, 25, 9999, 100);
  } else if (key == "MODEM_INI=") {
    s.modem_ini = FirstChars(value, 40);
  } else if (key == "MODEM_TIMER=") {
    s.modem_timer = Number(line, 1, 9, 2);
  } else if (key == "NEW_USER_ACCESS=" || key == "NEW_USER_TIME=") {
    s.new_user_access = Number(line, 0, 1440, 60);
  } else if (key == "NEW_USER_SECURITY=") {
    s.new_user_security = Number(line, 0, 899, 0);
  } else if (key == "NODE_LOG_BUFFER=") {
    s.node_log_buffer = Number(line, 0, 999, 0);
  } else if (key == "SECURITY_TO_READ=") {
    s.security_to_read = Number(line, 0, 999, 0);
  } else if (key == "SECURITY_TO_WRITE=") {
    s.security_to_write = Number(line, 0, 999, 0);
  } else if (key == "SECURITY_TO_UPLOAD=") {
    s.security_to_upload = Number(line, 0, 999, 0);
  } else if (key == "SECURITY_TO_DOWNLOAD=") {
    s.security_to_download = Number(line, 0, 999, 0);
  } else if (key == "SECURITY_TO_OPEN_DOORS=") {
    s.security_to_open_doors = Number(line, 0, 999, 0);
  } else if (key == "SYSOP=") {
    s.sysop = FirstChars(value, 50);
  } else if (key == "SYSOP_DOS_PASSWORD=") {
    // An empty password would open the DOS shell to a bare CR: keep it closed.
    s.sysop_dos_password =
        value.empty() ? core::Settings().sysop_dos_password : FirstChars(value, 25);
  } else if (key == "UPLOAD_PATH=") {
    s.upload_path = text::Upper(FirstChars(value, 53));
    if (!s.upload_path.empty()) io::SafeFileName(s.upload_path, "\\");
  } else if (key == "COM1_DEVICE=") {
    s.com1_device = value;
  } else if (key == "COM2_DEVICE=") {
    s.com2_device = value;
  } else if (key == "PRINTER=") {
    s.printer = value;
  } else if (key == "TELNET_SPEED=") {
    s.telnet_speed = value;
  } else if (key == "NETWORK_TRANSFER_SPEED=") {
    s.network_transfer_speed = value;
  } else if (key == "COM_CARRIER_FILE=") {
    s.carrier_file = value;
  } else if (key == "CALLER_CHARSET=") {
    s.caller_charset =
        platform::ParseCharsetSetting(value).value_or(platform::CharsetSetting::kAuto);
  } else if (key == "SSH_HOST_KEY=") {
    s.ssh_host_key = value.empty() ? core::Settings().ssh_host_key : value;
  } else if (key == "LOGIN_TIMER=") {
    s.login_timer = Number(line, 30, 3600, 600);
  } else if (key == "LINES=") {
    s.lines = Number(line, 1, core::kMostLines, 1);
  }
}

}  // namespace

void LoadSystemSettings(core::Board& board) {
  if (!store::FileExists(board, "veko.ini")) {
    io::ShowErrorLine(board, "VEKO.INI file not found", true);
    core::EndRun(board, true, 0);
  }
  platform::TextFile file = store::OpenTextFile(board, "veko.ini", store::OpenMode::kInput);

  // The modem status port stays the one chosen before, unless a port is named.
  core::Settings settings;
  settings.modem_status_port = 1;
  std::string text;
  while (file.ReadLine(text)) {
    const IniLine line = ParseIniLine(text);
    if (line.comment) continue;
    logs::DebugTrace(board, TraceText(text));
    Apply(settings, line);
    if (line.key == "CALLER_CHARSET=" && !platform::ParseCharsetSetting(line.value)) {
      io::ShowErrorLine(
          board, "CALLER_CHARSET=" + line.value + " is not AUTO, CP437 or UTF-8: AUTO used", true);
    }
  }
  file.Close();
  board.LoadSettings(settings);
}

}  // namespace config
