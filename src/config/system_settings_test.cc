// VEKO.INI: every setting's range and fall-backs, the text limits, the debug
// trace of the file, the missing file, and the printer it points at.
#include "config/system_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/board.h"
#include "platform/printer.h"
#include "testing/fakes.h"
#include "testing/test_board.h"

namespace config {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

core::Settings Load(const std::string& ini, const char* tail = "/RU") {
  TestBoard t(tail);
  t.WriteFile("veko.ini", ini);
  LoadSystemSettings(t.board());
  return t.board().settings;
}

TEST(SystemSettings, AbsentKeysKeepTheirDefaults) {
  const core::Settings s = Load("\r\n");
  EXPECT_EQ(s.baud_rate, "300");
  EXPECT_EQ(s.carrier_detect_timer, 30);
  EXPECT_EQ(s.com_port, 1);
  EXPECT_EQ(s.com_port_text, "1");
  EXPECT_EQ(s.modem_ini, "ate0f1m0q0v1x1s0=1");
  EXPECT_EQ(s.message_lines, 25);
  EXPECT_EQ(s.message_scroll_rate, 100);
  EXPECT_EQ(s.new_user_access, 60);
  EXPECT_EQ(s.sysop, "SysOp");
  EXPECT_EQ(s.sysop_dos_password, "\n");
  EXPECT_EQ(s.upload_path, "");
  EXPECT_EQ(s.com1_device, "/dev/ttyS0");
  EXPECT_EQ(s.com2_device, "/dev/ttyS1");
  EXPECT_EQ(s.printer, "printer.log");
  EXPECT_EQ(s.telnet_speed, "38400");
  EXPECT_EQ(s.network_transfer_speed, "10000000");
  EXPECT_EQ(s.carrier_file, "");
  EXPECT_EQ(s.login_timer, 600);
}

TEST(SystemSettings, NumbersTable) {
  struct Case {
    const char* ini;
    int core::Settings::*field;
    int expected;
  };
  const Case cases[] = {
      {"CARRIER_DETECT_TIMER=0\r\n", &core::Settings::carrier_detect_timer, 10},
      {"CARRIER_DETECT_TIMER=60\r\n", &core::Settings::carrier_detect_timer, 60},
      {"CARRIER_DETECT_TIMER=61\r\n", &core::Settings::carrier_detect_timer, 10},
      {"LOGIN_TIMER=30\r\n", &core::Settings::login_timer, 30},
      {"LOGIN_TIMER=29\r\n", &core::Settings::login_timer, 600},
      {"LOGIN_TIMER=3601\r\n", &core::Settings::login_timer, 600},
      {"LINES=4\r\n", &core::Settings::lines, 4},
      {"LINES=16\r\n", &core::Settings::lines, 16},
      {"LINES=17\r\n", &core::Settings::lines, 1},
      {"LINES=0\r\n", &core::Settings::lines, 1},
      {"COM_PORT=2\r\n", &core::Settings::com_port, 2},
      {"com_port=0\r\n", &core::Settings::com_port, 0},
      {"COM_PORT = 2\r\n", &core::Settings::com_port, 1},  // blanks around "=": no match
      {"COM_PORT=3\r\n", &core::Settings::com_port, 1},
      {"DOWNLOAD_UPLOAD_RATIO=1000\r\n", &core::Settings::download_upload_ratio, 1},
      {"MESSAGE_LINES=40.6\r\n", &core::Settings::message_lines, 41},
      {"MESSAGE_LINES=lots\r\n", &core::Settings::message_lines, 25},  // letters read as 0
      {"MESSAGE_LINES=  99 lines\r\n", &core::Settings::message_lines, 99},
      {"MESSAGE_SCROLL_RATE=9999\r\n", &core::Settings::message_scroll_rate, 9999},
      {"MESSAGE_SCROLL_RATE=40000\r\n", &core::Settings::message_scroll_rate,
       100},  // beyond 16 bits
      {"MODEM_TIMER=9.4\r\n", &core::Settings::modem_timer, 9},
      {"MODEM_TIMER=9.5\r\n", &core::Settings::modem_timer, 2},
      {"NEW_USER_ACCESS=90\r\nNEW_USER_TIME=30\r\n", &core::Settings::new_user_access, 30},
      {"NEW_USER_TIME=30\r\nNEW_USER_ACCESS=90\r\n", &core::Settings::new_user_access, 90},
      {"NEW_USER_ACCESS=1441\r\n", &core::Settings::new_user_access, 60},
      {"NEW_USER_SECURITY=950\r\n", &core::Settings::new_user_security, 0},
      {"NEW_USER_SECURITY=899\r\n", &core::Settings::new_user_security, 899},
      {"NODE_LOG_BUFFER=-1\r\n", &core::Settings::node_log_buffer, 0},
      {"NODE_LOG_BUFFER=50\r\nNODE_LOG_BUFFER=7\r\n", &core::Settings::node_log_buffer,
       7},  // last wins
      {"SECURITY_TO_READ=10\r\n", &core::Settings::security_to_read, 10},
      {"SECURITY_TO_WRITE=20\r\n", &core::Settings::security_to_write, 20},
      {"SECURITY_TO_UPLOAD=30\r\n", &core::Settings::security_to_upload, 30},
      {"SECURITY_TO_DOWNLOAD=40\r\n", &core::Settings::security_to_download, 40},
      {"SECURITY_TO_OPEN_DOORS=1000\r\n", &core::Settings::security_to_open_doors, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.ini).*c.field, c.expected) << c.ini;
}

TEST(SystemSettings, TextsTable) {
  const std::string sixty(60, 'S');
  const std::string long_modem(45, 'a');
  struct Case {
    std::string ini;
    std::string core::Settings::*field;
    std::string expected;
  };
  const Case cases[] = {
      {"BAUD_RATE=2400\r\n", &core::Settings::baud_rate, "2400"},
      {"MODEM_INI=atz~ hang up first\r\n", &core::Settings::modem_ini, "ate0f1m0q0v1x1s0=1"},
      {"MODEM_INI=" + long_modem + "\r\n", &core::Settings::modem_ini, std::string(40, 'a')},
      {"SYSOP=" + sixty + "\r\n", &core::Settings::sysop, std::string(50, 'S')},
      {"SYSOP_DOS_PASSWORD=" + std::string(30, 'p') + "\r\n", &core::Settings::sysop_dos_password,
       std::string(25, 'p')},
      {"SYSOP_DOS_PASSWORD=\r\n", &core::Settings::sysop_dos_password, "\n"},  // empty stays closed
      {"UPLOAD_PATH=c:\\up\r\n", &core::Settings::upload_path, "C:\\UP\\"},
      {"UPLOAD_PATH=C:\\UP\\\r\n", &core::Settings::upload_path, "C:\\UP\\"},
      {"UPLOAD_PATH=\r\n", &core::Settings::upload_path, ""},
      {"COM_PORT=2\r\n", &core::Settings::com_port_text, "2"},
      {"COM_PORT=0\r\n", &core::Settings::com_port_text, "0"},
      {"COM1_DEVICE=telnet:2323\r\n", &core::Settings::com1_device, "telnet:2323"},
      {"COM2_DEVICE=/dev/ttyUSB0\r\n", &core::Settings::com2_device, "/dev/ttyUSB0"},
      {"PRINTER=lpt.txt\r\n", &core::Settings::printer, "lpt.txt"},
      {"TELNET_SPEED=57600\r\n", &core::Settings::telnet_speed, "57600"},
      {"NETWORK_TRANSFER_SPEED=1000000\r\n", &core::Settings::network_transfer_speed, "1000000"},
      {"COM_CARRIER_FILE=carrier.flag\r\n", &core::Settings::carrier_file, "carrier.flag"},
      {"SSH_HOST_KEY=keys/host_key\r\n", &core::Settings::ssh_host_key, "keys/host_key"},
      {"SSH_HOST_KEY=\r\n", &core::Settings::ssh_host_key, "ssh_host_ed25519_key"},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.ini).*c.field, c.expected) << c.ini;
}

TEST(SystemSettings, CallerCharset) {
  using platform::CharsetSetting;
  EXPECT_EQ(Load("\r\n").caller_charset, CharsetSetting::kAuto);
  EXPECT_EQ(Load("CALLER_CHARSET=UTF-8\r\n").caller_charset, CharsetSetting::kUtf8);
  EXPECT_EQ(Load("caller_charset=cp437\r\n").caller_charset, CharsetSetting::kCp437);
  EXPECT_EQ(Load("CALLER_CHARSET=UTF-8\r\nCALLER_CHARSET=AUTO\r\n").caller_charset,
            CharsetSetting::kAuto);

  TestBoard t("/RU");
  t.WriteFile("veko.ini", "CALLER_CHARSET=UTF-8\r\nCALLER_CHARSET=latin1\r\n");
  LoadSystemSettings(t.board());
  EXPECT_EQ(t.board().settings.caller_charset, CharsetSetting::kAuto);
  EXPECT_THAT(t.NodeLog(),
              Contains("ERROR:  CALLER_CHARSET=latin1 is not AUTO, CP437 or UTF-8: AUTO used"));
}

TEST(SystemSettings, PortChoosesTheModemStatusPort) {
  EXPECT_EQ(Load("COM_PORT=2\r\n").modem_status_port, 2);
  EXPECT_EQ(Load("COM_PORT=2\r\nCOM_PORT=0\r\n").modem_status_port, 2);  // 0 leaves the choice
  EXPECT_EQ(Load("COM_PORT=0\r\n").modem_status_port, 1);
}

TEST(SystemSettings, RecordListsInVekoIniAreIgnored) {
  const core::Settings s = Load(
      "SYSOP=Jane\r\nGROUP_NAME=main\r\nGROUP_SECURITY=10\r\nEND_OF_GROUPS=\r\nMESSAGE_LINES="
      "50\r\n");
  EXPECT_EQ(s.sysop, "Jane");
  EXPECT_EQ(s.message_lines, 50);  // reading goes on past a list's terminator
}

TEST(SystemSettings, TraceShowsEveryLineButNoPassword) {
  TestBoard t("/RU /DE");
  t.WriteFile("VEKO.INI",
              "SYSOP=Jane\r\nSYSOP_DOS_PASSWORD=opensesame\r\n~ remark\r\nFILES_PASSWORD=x1y2\r\n");
  LoadSystemSettings(t.board());
  const std::vector<std::string> log = t.NodeLog();
  EXPECT_THAT(log, Contains("DEBUG:  SYSOP=Jane"));
  EXPECT_THAT(log, Contains("DEBUG:  SYSOP_DOS_PASSWORD="));
  EXPECT_THAT(log, Contains("DEBUG:  FILES_PASSWORD="));
  for (const std::string& record : log) {
    EXPECT_THAT(record, Not(HasSubstr("opensesame")));
    EXPECT_THAT(record, Not(HasSubstr("x1y2")));
    EXPECT_THAT(record, Not(HasSubstr("remark")));
  }
  EXPECT_EQ(t.board().settings.sysop_dos_password, "opensesame");
}

TEST(SystemSettings, MissingVekoIniEndsTheRun) {
  TestBoard t;
  EXPECT_EQ(t.RunStep([&] { LoadSystemSettings(t.board()); }), 0);
  EXPECT_THAT(t.console().transcript(), HasSubstr("ERROR:  VEKO.INI file not found"));
  EXPECT_THAT(t.NodeLog(), Contains("ERROR:  VEKO.INI file not found"));
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("Thanks for calling!")));
}

}  // namespace
}  // namespace config
