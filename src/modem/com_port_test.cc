// Opening the line at start-up when it cannot be opened: the SysOp at the
// console reads why beside the board's error report.
#include "modem/com_port.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/test_board.h"

namespace modem {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using testing_support::TestBoard;

TEST(OpenComPort, AFailedOpenSaysWhyOnTheConsoleBesideTheReport) {
  const struct {
    const char* device;
    const char* open_error;
    const char* reason;
  } cases[] = {
      {"telnet:2323,ssh:2222", "SSH host key ssh_host_ed25519_key cannot be read as a private key",
       "COM1: SSH host key ssh_host_ed25519_key cannot be read as a private key"},
      {"/dev/ttyS9", "", "COM1 (/dev/ttyS9): No such device"},
  };
  for (const auto& c : cases) {
    TestBoard t;
    t.WriteFile("VEKO.INI", std::string("COM_PORT=1\r\nCOM1_DEVICE=") + c.device + "\r\n");
    t.port().fail_open = true;
    t.port().open_error = c.open_error;
    EXPECT_EQ(t.Run(), 0);
    const std::string& console = t.console().transcript();
    EXPECT_THAT(console, HasSubstr(std::string(c.reason) + "\n\nERROR:  Device unavailable\n")) << console;
    EXPECT_THAT(t.NodeLog(), Contains(c.reason));
    EXPECT_THAT(t.NodeLog(), Contains("ERROR:  Device unavailable"));
    EXPECT_THAT(t.NodeLog(), Contains(HasSubstr("(Error 68 at line number")));
  }
}

}  // namespace
}  // namespace modem
