#include "netmodem/network_modem.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "netmodem/line_port.h"
#include "testing/pty_process.h"
#include "testing/tcp_caller.h"

namespace netmodem {
namespace {

using platform::Charset;
using platform::LineSettings;
using platform::Port;

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Nap(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

bool PollUntil(const std::function<bool()>& done, double seconds) {
  const double until = Seconds() + seconds;
  while (Seconds() < until) {
    if (done()) return true;
    Nap(2);
  }
  return done();
}

using Client = testing_support::TcpCaller;

// The board's side: what modem_control does, in short.
class NetworkModemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(port_.Open(LineSettings{})) << errno;
    tcp_port_ = port_.BoundPort();
    ASSERT_GT(tcp_port_, 0);
    // A short guard time keeps the escape quick.
    ASSERT_TRUE(Command("ATZ\r\n"));
    ASSERT_TRUE(Command("ATE0F1M0Q0V1X1S0=1\r\n"));
    ASSERT_TRUE(Command("ATS2=3S12=5\r\n"));
  }

  std::string ReadFor(std::string_view text, double seconds) {
    std::string seen;
    PollUntil(
        [&] {
          seen += port_.ReadAvailable();
          return seen.find(text) != std::string::npos;
        },
        seconds);
    return seen;
  }
  bool Command(std::string_view text) {
    port_.Write(text);
    return ReadFor("OK", 2).find("OK") != std::string::npos;
  }
  // Ring, flush, carrier, connect message.
  void Answer() {
    ASSERT_NE(ReadFor("RING", 5).find("RING"), std::string::npos);
    while (!port_.ReadAvailable().empty()) {
    }
    ASSERT_TRUE(PollUntil([&] { return port_.Carrier(); }, 5));
    EXPECT_NE(ReadFor("CONNECT", 2).find("\r\nCONNECT 38400\r\n"), std::string::npos);
    port_.Close();  // reopened at the connect speed: the call stays
    ASSERT_TRUE(port_.Open(LineSettings{.speed = "38400"}));
    ASSERT_TRUE(port_.Carrier());
  }
  // A caller who is not taken at once (the line is not free) hears the line
  // is busy once he has waited for a free line, while the board looks.
  bool HearsBusy(Client& caller) {
    const std::string_view busy = "\r\nThe line is busy. Please call again later.\r\n";
    return PollUntil(
        [&] {
          port_.Carrier();
          return caller.ReadUntil(busy, 0.005);
        },
        NetworkModem::kPatienceSeconds + 5);
  }
  void Escape() {
    Nap(150);
    port_.Write("\x03\x03\x03");
    Nap(150);
    EXPECT_NE(port_.ReadAvailable().find("OK"), std::string::npos);
  }

  NetworkModem port_{"127.0.0.1", 0, HayesOptions{.answer_delay = 0.05}};
  int tcp_port_ = 0;
};

TEST_F(NetworkModemTest, ACallFromRingToHangUp) {
  Client caller(tcp_port_);
  ASSERT_TRUE(caller.connected());
  Answer();
  // The offers come first; the caller's Enter arrives as one CR.
  ASSERT_TRUE(caller.ReadUntil("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03", 2));
  caller.Send("\xff\xfd\x01\xff\xfd\x03hello\r\n");
  EXPECT_EQ(ReadFor("hello\r", 2), "hello\r");
  port_.Write("Bytes \xff\xfe\r\n");
  EXPECT_TRUE(caller.ReadUntil("Bytes \xff\xff\xfe\r\n", 2));

  Escape();
  EXPECT_TRUE(Command("ATH0\r\n"));
  EXPECT_FALSE(port_.Carrier());
  EXPECT_TRUE(caller.ClosedByServer(3));

  // Off hook: the next caller hears the line is busy.
  ASSERT_TRUE(Command("ATH1M0\r\n"));
  Client late(tcp_port_);
  EXPECT_TRUE(HearsBusy(late));
  EXPECT_TRUE(late.ClosedByServer(3));
  EXPECT_EQ(port_.ReadAvailable(), "");  // no RING for the board
}

TEST_F(NetworkModemTest, ASecondCallerIsTurnedAwayWithoutDisturbingTheCall) {
  Client caller(tcp_port_);
  Answer();
  Client second(tcp_port_);
  EXPECT_TRUE(HearsBusy(second));
  EXPECT_TRUE(second.ClosedByServer(3));
  EXPECT_EQ(second.received(), "\r\nThe line is busy. Please call again later.\r\n");

  EXPECT_TRUE(port_.Carrier());
  caller.Send("still here\r");
  EXPECT_EQ(ReadFor("here\r", 2), "still here\r");
}

TEST_F(NetworkModemTest, CallerHangsUpMidCall) {
  Client caller(tcp_port_);
  Answer();
  caller.Send("bye");
  caller.Hangup();
  EXPECT_TRUE(PollUntil([&] { return !port_.Carrier(); }, 3));
  EXPECT_EQ(ReadFor("NO CARRIER", 1), "bye\r\nNO CARRIER\r\n");
  // The line is free for the next call.
  Client next(tcp_port_);
  EXPECT_NE(ReadFor("RING", 3).find("RING"), std::string::npos);
}

TEST_F(NetworkModemTest, CallerWhoConnectsAndDropsAtOnce) {
  { Client caller(tcp_port_); }
  // Whether or not the board saw the RING, no carrier ever comes.
  const double until = Seconds() + 0.5;
  while (Seconds() < until) {
    port_.ReadAvailable();
    EXPECT_FALSE(port_.Carrier());
    Nap(5);
  }
  Client next(tcp_port_);
  Answer();
  EXPECT_TRUE(port_.Carrier());
}

TEST_F(NetworkModemTest, CallerWhoStopsReadingIsDroppedWithoutBlockingTheBoard) {
  Client caller(tcp_port_, 4096);
  Answer();
  const std::string screen(64 * 1024, 'x');
  int writes = 0;
  while (port_.Carrier() && writes < 256) {  // 16 MiB at most
    EXPECT_TRUE(port_.Write(screen));
    ++writes;
  }
  EXPECT_FALSE(port_.Carrier());
  EXPECT_LT(writes, 256);
  EXPECT_NE(port_.ReadAvailable().find("NO CARRIER"), std::string::npos);
}

// A run of writes gathers: the first goes at once, the rest when the board
// waits (Flush, or looking for input twice without writing).
TEST_F(NetworkModemTest, WritesGatherUntilTheBoardWaits) {
  Client caller(tcp_port_);
  Answer();
  ASSERT_TRUE(caller.ReadUntil("\xff\xfd\x03", 2));
  Nap(10);
  port_.Write("first\r\n");
  port_.Write("second\r\n");
  EXPECT_TRUE(caller.ReadUntil("first\r\n", 1));
  EXPECT_FALSE(caller.ReadUntil("second", 0.1));
  port_.Flush();
  EXPECT_TRUE(caller.ReadUntil("second\r\n", 1));
  Nap(10);
  port_.Write("third\r\n");
  port_.Write("fourth\r\n");
  port_.ReadAvailable();
  port_.ReadAvailable();
  EXPECT_TRUE(caller.ReadUntil("fourth\r\n", 1));
}

// The board waits while Backlogged: a slow reader gets every byte of 2 MiB
// and keeps the call; one who stops reading is dropped after the stall time.
TEST_F(NetworkModemTest, SlowReaderIsWaitedForAndOneWhoReadsNothingIsDropped) {
  Client caller(tcp_port_, 4096);
  Answer();
  port_.Close();
  ASSERT_TRUE(port_.Open(LineSettings{.speed = "38400", .stalled_caller_seconds = 1}));
  const std::string line = std::string(78, 'x') + "\r\n";
  std::size_t written = 0;
  int waits = 0;
  while (written < 2u << 20) {
    ASSERT_TRUE(port_.Write(line));
    written += line.size();
    while (port_.Backlogged(1)) {
      ++waits;
      caller.ReadUntil("\x01never\x02", 0.002);  // a little now and then
    }
    ASSERT_TRUE(port_.Carrier());
  }
  EXPECT_GT(waits, 0);
  // The board waits at its next prompt, looking for input now and then: the
  // rest goes out.
  const auto shown = [&] {
    return std::count(caller.received().begin(), caller.received().end(), 'x');
  };
  const long all = static_cast<long>(written / line.size() * 78);
  PollUntil(
      [&] {
        port_.ReadAvailable();
        caller.ReadUntil("\x01never\x02", 0.002);
        return shown() == all;
      },
      5);
  EXPECT_EQ(shown(), all);
  EXPECT_TRUE(port_.Carrier());

  const double start = Seconds();
  while (Seconds() - start < 5 && port_.Carrier()) {
    port_.Write(line);
    port_.Backlogged(20);
  }
  EXPECT_FALSE(port_.Carrier());
  EXPECT_GT(Seconds() - start, 0.9);
  EXPECT_LT(Seconds() - start, 3);
}

TEST_F(NetworkModemTest, DebianTelnetClientNegotiatesCharacterModeWithBoardEcho) {
  if (::access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no telnet client";
  testing_support::PtyProcess telnet("/usr/bin/telnet", {"127.0.0.1", std::to_string(tcp_port_)},
                                     "/tmp");
  ASSERT_TRUE(telnet.started()) << telnet.start_error();
  Answer();
  port_.Write("Welcome\r\n");
  ASSERT_TRUE(telnet.WaitFor("Welcome", 5)) << telnet.ScreenText();
  telnet.Send("abc\r");
  EXPECT_EQ(ReadFor("\r", 5), "abc\r");
  telnet.Send("\r");
  EXPECT_EQ(ReadFor("\r", 5), "\r");
  telnet.Settle(0.2);
  EXPECT_EQ(telnet.ScreenText().find("abc"), std::string::npos) << "the client echoed locally";

  Escape();
  EXPECT_TRUE(Command("ATH0\r\n"));
  EXPECT_TRUE(telnet.WaitFor("closed by foreign host", 5)) << telnet.ScreenText();
  EXPECT_NE(telnet.WaitExit(5), -1);
}

TEST(LinePort, DeviceTexts) {
  const struct {
    const char* device;
    bool opens;
  } cases[] = {
      {"telnet:127.0.0.1:0", true},
      {"TELNET:0", true},
      {"telnet:", false},
      {"telnet:host:", false},
      {"telnet:127.0.0.1:70000", false},
      {"telnet:127.0.0.1:23x", false},
      {"/nonexistent/ttyS9", false},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Port> port = OpenLinePort(c.device, "38400", "");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->Open(LineSettings{}), c.opens) << c.device;
  }
}

TEST(LinePort, SpeedReportedAndAPortInUse) {
  NetworkModem first("127.0.0.1", 0);
  ASSERT_TRUE(first.Open(LineSettings{}));
  const std::string taken = "telnet:127.0.0.1:" + std::to_string(first.BoundPort());
  std::unique_ptr<Port> second = OpenLinePort(taken, "38400", "");
  errno = 0;
  EXPECT_FALSE(second->Open(LineSettings{}));
  EXPECT_EQ(errno, EADDRINUSE);

  NetworkModem fast("127.0.0.1", 0, HayesOptions{.connect_speed = "115200", .answer_delay = 0});
  ASSERT_TRUE(fast.Open(LineSettings{}));
  Client caller(fast.BoundPort());
  std::string seen;
  PollUntil(
      [&] {
        seen += fast.ReadAvailable();
        return fast.Carrier();
      },
      3);
  seen += fast.ReadAvailable();
  EXPECT_NE(seen.find("CONNECT 115200"), std::string::npos) << seen;
}

}  // namespace
}  // namespace netmodem
