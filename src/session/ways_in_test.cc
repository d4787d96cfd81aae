// The "Callers:" lines under the READY screen's banner: what a caller types
// for each listener of the line, and that only the SysOp at the console
// reads them.
#include "session/ways_in.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/test_board.h"

namespace session {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Lines = std::vector<std::string>;

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(CallersLines, EachListenerAsACallerTypesIt) {
  const struct {
    const char* device;
    Lines lines;
  } cases[] = {
      {"telnet:127.0.0.1:2323", {"Callers: telnet 127.0.0.1 2323"}},
      {"ssh:2222", {"Callers: ssh -p 2222 bbs@127.0.0.1"}},
      {"WEB:localhost:8023", {"Callers: http://localhost:8023/"}},
      {"telnet:0.0.0.0:23,ssh:[::]:22,web:[::1]:80",
       {"Callers: telnet 127.0.0.1, ssh bbs@::1, http://[::1]/"}},
      // The demo's three do not fit in one line of the screen.
      {"telnet:127.0.0.1:2323,ssh:127.0.0.1:2222,web:127.0.0.1:8023",
       {"Callers: telnet 127.0.0.1 2323, ssh -p 2222 bbs@127.0.0.1,",
        "         http://127.0.0.1:8023/"}},
      {"telnet:0,ssh:2222", {"Callers: ssh -p 2222 bbs@127.0.0.1"}},
      {"telnet:0", {}},
      {"/dev/ttyS0", {}},
      {"telnet:what", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CallersLines(c.device, 79), c.lines) << c.device;
}

TEST(CallersLines, TheReadyScreenShowsThemToTheSysopOnly) {
  testing_support::TestBoard t;
  t.WriteFile(
      "VEKO.INI",
      "COM_PORT=1\r\nCOM1_DEVICE=telnet:127.0.0.1:2323,ssh:127.0.0.1:2222,web:127.0.0.1:8023\r\n");
  t.port().modem = [](const std::string&) { return std::string("OK\r\n"); };
  t.dialogue()
      .Expect("Local (CR), Quit (ESC)")
      .Type("x\r")
      .Expect("Local (CR), Quit (ESC)")
      .Type("q\r");
  EXPECT_EQ(t.Run(), 1);
  const std::string banner = "Written and kept by the VEKO developers\n";
  const std::string ways =
      "Callers: telnet 127.0.0.1 2323, ssh -p 2222 bbs@127.0.0.1,\n         "
      "http://127.0.0.1:8023/\n";
  const std::string& console = t.console().transcript();
  EXPECT_EQ(CountOf(console, banner + ways + "\nREADY\n"), 2) << console;  // each time it is drawn
  EXPECT_THAT(t.port().sent(), Not(HasSubstr("Callers")));
  for (const std::string& line : t.NodeLog()) EXPECT_THAT(line, Not(HasSubstr("Callers"))) << line;
}

TEST(CallersLines, NoneForASerialLineOrNoLine) {
  for (const char* ini : {"COM_PORT=1\r\nCOM1_DEVICE=/dev/ttyS0\r\n", "COM_PORT=0\r\n"}) {
    testing_support::TestBoard t;
    t.WriteFile("VEKO.INI", ini);
    t.port().modem = [](const std::string&) { return std::string("OK\r\n"); };
    t.dialogue().Expect("Local (CR), Quit (ESC)").Type("q\r");
    EXPECT_EQ(t.Run(), 1);
    EXPECT_THAT(t.console().transcript(), Not(HasSubstr("Callers")));
  }
}

}  // namespace
}  // namespace session
