#include "platform/serial_port.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "testing/socat_line.h"

namespace platform {
namespace {

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A pty pair made by socat: the board's end and the modem's end. The modem
// end is driven by the test as a scripted Hayes modem.
class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::SocatLine::Available()) GTEST_SKIP() << "socat is not installed";
    line_ = std::make_unique<testing_support::SocatLine>();
    ASSERT_TRUE(line_->ok()) << "socat made no pty pair";
  }

  std::string Board() const { return line_->board_device(); }
  std::string CarrierFile() const { return line_->dir() + "/carrier"; }

  // The modem's turn: reads what came (for a moment at most) and answers
  // every AT command line with OK.
  std::string ModemTurn(std::string_view text) {
    std::string got = line_->ModemReads(text, 2);
    if (got.size() >= 2 && (got.compare(0, 2, "AT") == 0 || got.compare(0, 2, "at") == 0)) {
      line_->ModemSends("\r\nOK\r\n");
    }
    return got;
  }
  void ModemSends(std::string_view bytes) { line_->ModemSends(bytes); }

  std::string BoardReads(SerialPort& port, std::string_view text) {
    std::string got;
    const double until = Seconds() + 2;
    while (got.find(text) == std::string::npos && Seconds() < until) {
      got += port.ReadAvailable();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
  }

  std::unique_ptr<testing_support::SocatLine> line_;
};

termios Settings(int fd) {
  termios t{};
  ::tcgetattr(fd, &t);
  return t;
}

TEST(SerialPort, LineSettingsInTermios) {
  struct Case {
    LineSettings line;
    tcflag_t size, parity;
    speed_t speed;
  };
  const Case cases[] = {
      {{.speed = "2400"}, CS8, 0, B2400},
      {{.speed = "9600", .even_seven = true}, CS7, PARENB, B9600},
      {{.speed = "115200"}, CS8, 0, B115200},
      {{.speed = " 300"}, CS8, 0, B300},
      {{.speed = "14400"}, CS8, 0, B4800},  // no such rate: the speed stays
      {{.speed = ""}, CS8, 0, B4800},
  };
  for (const Case& c : cases) {
    termios t{};
    t.c_cflag = HUPCL | CRTSCTS | CSTOPB | PARODD | PARENB | CS5;
    t.c_iflag = IXON | IXOFF | ICRNL | INPCK;
    t.c_lflag = ICANON | ECHO | ISIG;
    cfsetospeed(&t, B4800);
    cfsetispeed(&t, B4800);
    ApplyLineSettings(t, c.line);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.line.speed;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parity) << c.line.speed;
    EXPECT_EQ(t.c_cflag & (CSTOPB | HUPCL | CRTSCTS), 0u) << c.line.speed;
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INPCK), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.line.speed;
    EXPECT_EQ(cfgetispeed(&t), c.speed) << c.line.speed;
  }
}

TEST_F(SerialPortTest, SettingsReachTheDeviceAndAReopenKeepsIt) {
  SerialPort port(Board(), "");
  ASSERT_TRUE(port.Open({.speed = "2400", .transmit_buffer = 240}));
  const int fd = port.fd();
  termios t = Settings(fd);
  EXPECT_EQ(t.c_cflag & (HUPCL | CRTSCTS), 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));

  port.Close();
  EXPECT_FALSE(port.Write("x"));
  // (A pty keeps 8 bits without parity whatever is asked; 7E1 is checked above.)
  ASSERT_TRUE(port.Open({.speed = "9600", .even_seven = true}));
  EXPECT_EQ(port.fd(), fd);
  t = Settings(fd);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
}

TEST_F(SerialPortTest, ModemDialogueAndRawDataBothWays) {
  SerialPort port(Board(), "");
  ASSERT_TRUE(port.Open({.speed = "38400"}));
  for (const std::string command : {"ATZ\r\n", "ATE0F1M0Q0V1X1S0=1\r\n", "ATS2=3S12=50\r\n"}) {
    ASSERT_TRUE(port.Write(command));
    EXPECT_EQ(ModemTurn("\n"), command);
    EXPECT_EQ(BoardReads(port, "OK"), "\r\nOK\r\n");
  }
  // The board reopens the port at the connect speed: the far end stays.
  ModemSends("\r\nRING\r\n");
  EXPECT_EQ(BoardReads(port, "RING\r\n"), "\r\nRING\r\n");
  port.Close();
  ASSERT_TRUE(port.Open({.speed = "2400"}));
  const std::string binary("\x00\xff\x11\x13\x03\r\x7f", 7);
  ASSERT_TRUE(port.Write(binary));
  EXPECT_EQ(ModemTurn("\x7f"), binary);
  ModemSends(binary);
  EXPECT_EQ(BoardReads(port, "\x7f"), binary);
}

TEST_F(SerialPortTest, PtyCarrierComesFromTheCarrierFile) {
  SerialPort plain(Board(), "");
  ASSERT_TRUE(plain.Open({}));
  EXPECT_FALSE(plain.Carrier());  // a pty has no DCD line

  SerialPort port(Board(), CarrierFile());
  ASSERT_TRUE(port.Open({}));
  EXPECT_FALSE(port.Carrier());
  const int file = ::open(CarrierFile().c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(file, 0);
  ::close(file);
  EXPECT_TRUE(port.Carrier());
  ::unlink(CarrierFile().c_str());
  EXPECT_FALSE(port.Carrier());
}

TEST(SerialPort, MissingDeviceFailsToOpen) {
  SerialPort port("/nonexistent/ttyS0", "");
  errno = 0;
  EXPECT_FALSE(port.Open({}));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(port.Write("x"));
  EXPECT_EQ(port.ReadAvailable(), "");
  EXPECT_FALSE(port.Carrier());
}

}  // namespace
}  // namespace platform
