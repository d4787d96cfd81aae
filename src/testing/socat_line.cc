#include "testing/socat_line.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace testing_support {

namespace {

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool SocatLine::Available() { return ::access("/usr/bin/socat", X_OK) == 0; }

SocatLine::SocatLine() {
  char pattern[] = "/tmp/veko-serial-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return;
  dir_ = pattern;
  const std::string modem_link = "pty,raw,echo=0,link=" + dir_ + "/modem";
  const std::string board_link = "pty,raw,echo=0,link=" + board_device();
  socat_ = ::fork();
  if (socat_ < 0) return;
  if (socat_ == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl("/usr/bin/socat", "socat", "-d", "-d", modem_link.c_str(), board_link.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const double until = Seconds() + 10;
  while ((::access(board_device().c_str(), F_OK) != 0 ||
          ::access((dir_ + "/modem").c_str(), F_OK) != 0) &&
         Seconds() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  modem_ = ::open((dir_ + "/modem").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

SocatLine::~SocatLine() {
  if (modem_ >= 0) ::close(modem_);
  if (socat_ > 0) {
    ::kill(socat_, SIGTERM);
    ::waitpid(socat_, nullptr, 0);
  }
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

void SocatLine::ModemSends(std::string_view bytes) {
  (void)!::write(modem_, bytes.data(), bytes.size());
}

std::string SocatLine::ModemReads(std::string_view text, double seconds) {
  std::string got;
  const double until = Seconds() + seconds;
  while (got.find(text) == std::string::npos && Seconds() < until) {
    pollfd p{modem_, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(modem_, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace testing_support
