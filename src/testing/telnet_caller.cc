#include "testing/telnet_caller.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace testing_support {

namespace {

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                        kSe = 240;
constexpr unsigned char kTerminalType = 24, kWindowSize = 31, kSuppressGoAhead = 3, kEcho = 1,
                        kBinary = 0;

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TelnetCaller::TelnetCaller(int port, std::string terminal_type)
    : terminal_type_(std::move(terminal_type)) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

void TelnetCaller::Send(std::string_view bytes) {
  if (fd_ >= 0) ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void TelnetCaller::Hangup() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TelnetCaller::Answer(unsigned char verb, unsigned char option) {
  std::string reply;
  if (verb == kDo) {
    const bool takes = option == kTerminalType || option == kWindowSize ||
                       option == kSuppressGoAhead || option == kBinary;
    reply = {static_cast<char>(kIac), static_cast<char>(takes ? kWill : kWont),
             static_cast<char>(option)};
    if (option == kWindowSize) {
      reply += std::string{static_cast<char>(kIac),
                           static_cast<char>(kSb),
                           static_cast<char>(kWindowSize),
                           0,
                           80,
                           0,
                           24,
                           static_cast<char>(kIac),
                           static_cast<char>(kSe)};
    }
  } else if (verb == kWill) {
    const bool takes = option == kEcho || option == kSuppressGoAhead || option == kBinary;
    reply = {static_cast<char>(kIac), static_cast<char>(takes ? kDo : kDont),
             static_cast<char>(option)};
  }
  Send(reply);
}

void TelnetCaller::Take(unsigned char byte) {
  if (command_.empty()) {
    if (byte == kIac) {
      command_ += static_cast<char>(byte);
    } else {
      data_ += static_cast<char>(byte);
    }
    return;
  }
  command_ += static_cast<char>(byte);
  const unsigned char verb = static_cast<unsigned char>(command_[1]);
  if (command_.size() == 2) {
    if (verb == kIac) {  // an escaped 0xFF
      data_ += static_cast<char>(kIac);
      command_.clear();
    } else if (verb < kSb) {
      command_.clear();  // a two-byte command
    }
    return;
  }
  if (verb >= kWill && verb <= kDont) {
    Answer(verb, byte);
    command_.clear();
    return;
  }
  // A subnegotiation runs to IAC SE.
  if (command_.size() >= 4 && static_cast<unsigned char>(command_[command_.size() - 2]) == kIac &&
      byte == kSe) {
    if (static_cast<unsigned char>(command_[2]) == kTerminalType && command_[3] == 1) {  // SEND
      Send(std::string{static_cast<char>(kIac), static_cast<char>(kSb),
                       static_cast<char>(kTerminalType), 0} +
           terminal_type_ + std::string{static_cast<char>(kIac), static_cast<char>(kSe)});
    }
    command_.clear();
  }
}

bool TelnetCaller::ReadUntil(std::string_view text, double seconds) {
  const double until = Seconds() + seconds;
  while (data_.find(text) == std::string::npos && !closed_ && fd_ >= 0 && Seconds() < until) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) {
      closed_ = true;
    } else {
      for (ssize_t i = 0; i < got; ++i) Take(static_cast<unsigned char>(buffer[i]));
    }
  }
  return data_.find(text) != std::string::npos;
}

}  // namespace testing_support
