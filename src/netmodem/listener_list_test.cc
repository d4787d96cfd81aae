// The ways in to the line from the device text: one or several listeners,
// each with its kind, host and port, and the texts that are no such list.
#include "netmodem/listener_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace netmodem {
namespace {

using ::testing::HasSubstr;
using Kind = Listener::Kind;

std::string Describe(const std::vector<Listener>& listeners) {
  std::string text;
  for (const Listener& l : listeners) {
    if (!text.empty()) text += " ";
    text += std::string(KindName(l.kind)) + "@" + l.host + ":" + std::to_string(l.port);
  }
  return text;
}

TEST(ListenerListTest, OneOrSeveralListeners) {
  struct Case {
    const char* device;
    const char* listeners;
  } cases[] = {
      {"telnet:2323", "telnet@127.0.0.1:2323"},
      {"telnet:2323,ssh:2222", "telnet@127.0.0.1:2323 ssh@127.0.0.1:2222"},
      {"SSH:0.0.0.0:22 , Telnet:bbs.example.org:23", "ssh@0.0.0.0:22 telnet@bbs.example.org:23"},
      {"ssh:[::1]:2222,telnet:[::]:0", "ssh@::1:2222 telnet@:::0"},
      {"telnet:0,ssh:0", "telnet@127.0.0.1:0 ssh@127.0.0.1:0"},  // two free ports
      {"telnet:2323,ssh:2222,WEB:8023",
       "telnet@127.0.0.1:2323 ssh@127.0.0.1:2222 web@127.0.0.1:8023"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto listeners = ParseListenerList(c.device, error);
    ASSERT_TRUE(listeners.has_value()) << c.device << ": " << error;
    EXPECT_EQ(Describe(*listeners), c.listeners) << c.device;
    EXPECT_TRUE(IsListenerList(c.device)) << c.device;
  }
}

TEST(ListenerListTest, TextsThatAreNoListenerList) {
  for (const char* device : {"/dev/ttyS0", "COM1", "", "telnetx:23"})
    EXPECT_FALSE(IsListenerList(device)) << device;
  struct Case {
    const char* device;
    const char* error;
  } cases[] = {
      {"telnet:", "\"telnet:\" is not"},
      {"telnet:2323,", "\"\" is not"},
      {"telnet:2323,http:8080", "\"http:8080\" is not"},
      {"ssh:65536", "\"ssh:65536\" is not"},
      {"ssh::22", "\"ssh::22\" is not"},
      {"ssh:22x", "\"ssh:22x\" is not"},
      {"telnet:2323,ssh:127.0.0.1:2323", "\"ssh:127.0.0.1:2323\" listens where another one does"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseListenerList(c.device, error).has_value()) << c.device;
    EXPECT_THAT(error, HasSubstr(c.error)) << c.device;
  }
}

}  // namespace
}  // namespace netmodem
