#include "platform/serial_port.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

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
    if (::access("/usr/bin/socat", X_OK) != 0) GTEST_SKIP() << "socat is not installed";
    char pattern[] = "/tmp/veko-serial-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const std::string modem_link = "pty,raw,echo=0,link=" + dir_ + "/modem";
    const std::string board_link = "pty,raw,echo=0,link=" + dir_ + "/board";
    socat_ = ::fork();
    ASSERT_GE(socat_, 0);
    if (socat_ == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl("/usr/bin/socat", "socat", "-d", "-d", modem_link.c_str(), board_link.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const double until = Seconds() + 10;
    while ((::access(Board().c_str(), F_OK) != 0 || ::access((dir_ + "/modem").c_str(), F_OK) != 0) &&
           Seconds() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    modem_ = ::open((dir_ + "/modem").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(modem_, 0) << "socat made no pty pair";
  }

  void TearDown() override {
    if (modem_ >= 0) ::close(modem_);
    if (socat_ > 0) {
      ::kill(socat_, SIGTERM);
      ::waitpid(socat_, nullptr, 0);
    }
    if (!dir_.empty()) {
      ::unlink(CarrierFile().c_str());
      ::rmdir(dir_.c_str());
    }
  }

  std::string Board() const { return dir_ + "/board"; }
  std::string CarrierFile() const { return dir_ + "/carrier"; }

  // The modem's turn: reads what came (for a moment at most) and answers
  // every AT command line with OK.
  std::string ModemTurn(std::string_view text) {
    std::string got;
    const double until = Seconds() + 2;
    while (got.find(text) == std::string::npos && Seconds() < until) {
      pollfd p{modem_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      char buffer[512];
      const ssize_t n = ::read(modem_, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    }
    if (got.size() >= 2 && (got.compare(0, 2, "AT") == 0 || got.compare(0, 2, "at") == 0)) {
      ::write(modem_, "\r\nOK\r\n", 6);
    }
    return got;
  }
  void ModemSends(std::string_view bytes) { ::write(modem_, bytes.data(), bytes.size()); }

  std::string BoardReads(SerialPort& port, std::string_view text) {
    std::string got;
    const double until = Seconds() + 2;
    while (got.find(text) == std::string::npos && Seconds() < until) {
      got += port.ReadAvailable();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
  }

  std::string dir_;
  pid_t socat_ = -1;
  int modem_ = -1;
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
