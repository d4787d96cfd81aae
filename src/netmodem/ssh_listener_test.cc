// The SSH way in, driven by the real OpenSSH client on a pseudo-terminal:
// the caller's bytes both ways with his terminal type and window size, the
// same host key on every start, everything but an interactive shell refused,
// and a connection that never gets that far dropped within the bound.
#include "netmodem/ssh_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "netmodem/listen_socket.h"
#include "netmodem/ssh_host_key.h"
#include "testing/stalled_ssh.h"

namespace netmodem {
namespace {

using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// Seconds a step may take: generous for the sanitizer build under a parallel test run.
constexpr double kWait = 20;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A program on a pseudo-terminal of its own, which can be resized.
class Terminal {
 public:
  Terminal(const std::vector<std::string>& command, int rows, int columns,
           const char* term = "xterm-256color", const char* display = nullptr) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      ::setenv("TERM", term, 1);
      if (display != nullptr) ::setenv("DISPLAY", display, 1);
      std::vector<char*> argv;
      for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Terminal() {
    if (pid_ > 0 && !exit_status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  // Waits for `text` in what the program wrote.
  bool Expect(const std::string& text, double seconds = kWait) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (output_.find(text) == std::string::npos && Clock::now() < until) Pump(50);
    return output_.find(text) != std::string::npos;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
  }
  void Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
    ::kill(pid_, SIGWINCH);
  }
  // The exit status once the program ended within `seconds`.
  std::optional<int> WaitExit(double seconds = kWait) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (!exit_status_ && Clock::now() < until) {
      Pump(50);
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_)
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    return exit_status_;
  }
  const std::string& output() const { return output_; }

 private:
  void Pump(int milliseconds) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, milliseconds) <= 0) return;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
  std::optional<int> exit_status_;
};

class SshListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veko_ssh_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    key_path_ = dir_ + "/ssh_host_ed25519_key";
    std::string error;
    listen_fd_ = ListenTcp("127.0.0.1", 0, error);
    ASSERT_GE(listen_fd_, 0) << error;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  void TearDown() override {
    sessions_.clear();
    listener_.reset();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    std::filesystem::remove_all(dir_);
  }

  void Start(int handshake_seconds = 30, int most_handshakes = 32, int most_per_address = 4) {
    listener_.reset();
    std::string error;
    listener_ = SshListener::Create(
        listen_fd_, {key_path_, handshake_seconds, most_handshakes, most_per_address}, error);
    ASSERT_NE(listener_, nullptr) << error;
  }

  // The next connection, accepted within `seconds`.
  SshSession* Accept(double seconds = kWait) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
      pollfd p{listen_fd_, POLLIN, 0};
      ::poll(&p, 1, 50);
      if (std::unique_ptr<SshSession> session = listener_->Accept()) {
        sessions_.push_back(std::move(session));
        return sessions_.back().get();
      }
    }
    return nullptr;
  }

  static bool WaitFor(const SshSession& session, SshSession::State state, double seconds = kWait) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (session.state() != state && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return session.state() == state;
  }

  // What the caller sent, until `text` came or the wait ended.
  static std::string ReadUntil(SshSession& session, const std::string& text,
                               double seconds = kWait) {
    std::string got;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    char buffer[1024];
    while (got.find(text) == std::string::npos && Clock::now() < until) {
      const long n = session.Read(buffer, sizeof buffer);
      if (n < 0) break;
      if (n == 0) {
        pollfd p{session.fd(), POLLIN, 0};
        ::poll(&p, 1, 50);
        continue;
      }
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // The OpenSSH client as a caller runs it, with its own known_hosts file:
  // `options`, the host, then `command` (none: the interactive shell).
  std::vector<std::string> Client(const char* program, std::vector<std::string> options,
                                  std::vector<std::string> command = {},
                                  const char* host_check = "accept-new") const {
    std::vector<std::string> words = {program,
                                      "-F",
                                      "/dev/null",
                                      program == std::string("sftp") ? "-P" : "-p",
                                      std::to_string(port_),
                                      "-o",
                                      "UserKnownHostsFile=" + dir_ + "/known_hosts",
                                      "-o",
                                      std::string("StrictHostKeyChecking=") + host_check,
                                      "-o",
                                      "BatchMode=yes",
                                      "-o",
                                      "LogLevel=ERROR"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back("bbs@127.0.0.1");
    words.insert(words.end(), command.begin(), command.end());
    return words;
  }
  std::vector<std::string> Ssh(std::vector<std::string> options,
                               std::vector<std::string> command = {}) const {
    return Client("ssh", std::move(options), std::move(command));
  }

  std::string dir_, key_path_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::unique_ptr<SshListener> listener_;
  std::vector<std::unique_ptr<SshSession>> sessions_;
  std::vector<int> fds_;
};

TEST_F(SshListenerTest, ACallerGetsBytesBothWaysWithHisTerminalAndWindow) {
  Start();
  Terminal caller(Ssh({"-tt"}), 30, 100);
  SshSession* session = Accept();
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(WaitFor(*session, SshSession::State::kOpen)) << session->notes();
  EXPECT_EQ(session->peer().rfind("127.0.0.1:", 0), 0u) << session->peer();
  EXPECT_EQ(session->terminal_type(), "xterm-256color");
  EXPECT_EQ(session->window().columns, 100);
  EXPECT_EQ(session->window().rows, 30);

  // Board text reaches the caller's screen unchanged, his keys reach the board as typed.
  ASSERT_TRUE(session->Write("Welcome to the board \xc9\xcd\xbb\r\n"));
  EXPECT_TRUE(caller.Expect("Welcome to the board \xc9\xcd\xbb")) << caller.output();
  caller.Type("Jane Doe\r");
  EXPECT_THAT(ReadUntil(*session, "\r"), HasSubstr("Jane Doe\r"));

  const int changes = session->window_changes();
  caller.Resize(40, 132);
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (session->window_changes() == changes && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(session->window().columns, 132);
  EXPECT_EQ(session->window().rows, 40);

  // A megabyte to a caller goes through the bounded buffers whole.
  std::string screenful;
  for (int i = 0; i < 16 * 1024; ++i)
    screenful += "line " + std::to_string(i) + " ........................................\r\n";
  std::thread writer([&] {
    session->Write(screenful);
    session->Write("THE END\r\n");
  });
  EXPECT_TRUE(caller.Expect("THE END", 60));
  writer.join();
  EXPECT_THAT(caller.output(), HasSubstr("line 16383 ...."));

  // The board says goodbye and hangs up: the goodbye arrives, the client ends.
  session->Write("Goodbye!\r\n");
  session->Hangup();
  EXPECT_TRUE(caller.WaitExit().has_value());
  EXPECT_THAT(caller.output(), HasSubstr("Goodbye!"));
  EXPECT_TRUE(WaitFor(*session, SshSession::State::kClosed));
}

TEST_F(SshListenerTest, ACallerWhoLeavesIsADroppedCarrierAtOnce) {
  Start();
  SshSession* session = nullptr;
  {
    Terminal caller(Ssh({"-tt"}), 24, 80, "ansi");
    session = Accept();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(WaitFor(*session, SshSession::State::kOpen)) << session->notes();
    EXPECT_EQ(session->terminal_type(), "ansi");
    caller.Type("bye");
    EXPECT_EQ(ReadUntil(*session, "bye"), "bye");
  }  // the client is killed
  char byte;
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (session->Read(&byte, 1) >= 0 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(session->Closed());
  EXPECT_FALSE(session->Write("anyone there?"));
  EXPECT_EQ(session->Send("anyone there?"), -1);
}

TEST_F(SshListenerTest, ACallerWhoReadsNothingHoldsBackTheBoardWithinABound) {
  Start();
  Terminal caller(Ssh({"-tt"}), 24, 80);  // his screen is never read
  SshSession* session = Accept();
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(WaitFor(*session, SshSession::State::kOpen)) << session->notes();
  const std::string chunk(64 * 1024, 'x');
  std::size_t taken = 0;
  const auto until = Clock::now() + std::chrono::seconds(10);
  int full_in_a_row = 0;
  while (full_in_a_row < 20 && taken < (64u << 20) && Clock::now() < until) {
    const long n = session->Send(chunk);
    ASSERT_GE(n, 0);
    taken += static_cast<std::size_t>(n);
    full_in_a_row = n == 0 ? full_in_a_row + 1 : 0;
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  RecordProperty("bytes_taken", std::to_string(taken));
  EXPECT_EQ(full_in_a_row, 20) << taken << " bytes taken";
  EXPECT_LT(
      taken,
      16u << 20);  // his window, the client's and the kernel's buffers, ours: a few MiB at most
  EXPECT_EQ(session->state(), SshSession::State::kOpen);  // slow is not gone
}

TEST_F(SshListenerTest, TheHostKeyIsMadeOnceAndKeptAcrossStarts) {
  Start();
  struct stat status;
  ASSERT_EQ(::stat(key_path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const std::string key = ReadFile(key_path_);
  const std::string fingerprint = listener_->fingerprint();
  EXPECT_EQ(fingerprint.rfind("SHA256:", 0), 0u) << fingerprint;
  {
    Terminal caller(Ssh({"-tt"}), 24, 80);
    SshSession* session = Accept();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(WaitFor(*session, SshSession::State::kOpen)) << session->notes();
    session->Hangup();
    EXPECT_TRUE(caller.WaitExit().has_value());
  }
  ASSERT_THAT(ReadFile(dir_ + "/known_hosts"), HasSubstr("ssh-ed25519"));

  Start();  // the next run
  EXPECT_EQ(ReadFile(key_path_), key);
  EXPECT_EQ(listener_->fingerprint(), fingerprint);
  Terminal caller(Client("ssh", {"-tt"}, {}, "yes"), 24, 80);  // known_hosts must match now
  SshSession* session = Accept();
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(WaitFor(*session, SshSession::State::kOpen)) << session->notes() << caller.output();
}

TEST_F(SshListenerTest, AKeyFileThatCannotBeReadIsAnErrorNeverANewKey) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"garbage", [](const std::string& path) { std::ofstream(path) << "not a key\n"; }},
      {"empty", [](const std::string& path) { std::ofstream{path}; }},
      {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(key_path_);
    c.make(key_path_);
    const std::string before =
        std::filesystem::is_regular_file(key_path_) ? ReadFile(key_path_) : "";
    std::string error;
    EXPECT_EQ(SshListener::Create(listen_fd_, {key_path_}, error), nullptr) << c.what;
    EXPECT_THAT(error, HasSubstr("SSH host key " + key_path_ + " cannot be read")) << c.what;
    if (std::filesystem::is_regular_file(key_path_)) {
      EXPECT_EQ(ReadFile(key_path_), before) << c.what;
    }
  }
  std::string error;
  // A link to a key elsewhere is that key; a link to nothing is no new key.
  std::filesystem::remove_all(key_path_);
  ASSERT_NE(LoadOrMakeHostKey(dir_ + "/elsewhere", error), nullptr) << error;
  std::filesystem::create_symlink(dir_ + "/elsewhere", key_path_);
  EXPECT_NE(LoadOrMakeHostKey(key_path_, error), nullptr) << error;
  std::filesystem::remove(key_path_);
  std::filesystem::create_symlink(dir_ + "/nowhere", key_path_);
  EXPECT_EQ(LoadOrMakeHostKey(key_path_, error), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/nowhere"));

  EXPECT_EQ(LoadOrMakeHostKey(dir_ + "/no/such/dir/key", error), nullptr);
  EXPECT_THAT(error, HasSubstr("could not be written"));
}

TEST_F(SshListenerTest, EverythingButAnInteractiveShellIsRefused) {
  Start(/*handshake_seconds=*/10);  // each client leaves on its own when refused
  struct Case {
    const char* what;
    std::vector<std::string> command;
    const char* note;
  } cases[] = {
      {"sftp", Client("sftp", {}), "subsystem sftp refused"},
      {"a command", Ssh({}, {"ls"}), "exec refused"},
      {"a command on a pty", Ssh({"-tt"}, {"ls"}), "exec refused"},
      {"a remote forward", Ssh({"-N", "-o", "ExitOnForwardFailure=yes", "-R", "0:127.0.0.1:9"}),
       "forwarding refused"},
      {"no pty", Ssh({"-T"}), "shell without a pty refused"},
  };
  for (const Case& c : cases) {
    Terminal caller(c.command, 24, 80);
    SshSession* session = Accept();
    ASSERT_NE(session, nullptr) << c.what;
    EXPECT_TRUE(caller.WaitExit().has_value()) << c.what << ": " << caller.output();
    EXPECT_TRUE(WaitFor(*session, SshSession::State::kClosed)) << c.what;
    EXPECT_THAT(session->notes(), HasSubstr(c.note)) << c.what;
  }
  // An interactive caller after them is served.
  Terminal caller(Ssh({"-tt"}), 24, 80);
  SshSession* session = Accept();
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(WaitFor(*session, SshSession::State::kOpen)) << session->notes();
}

TEST_F(SshListenerTest, ACallerTurnedAwayHearsWhyInHisOwnTerminal) {
  Start();
  Terminal caller(Ssh({"-tt"}), 24, 80);
  SshSession* session = Accept();
  ASSERT_NE(session, nullptr);
  // Said at once: it reaches him when his shell opens, and then he is gone.
  session->Write("The line is busy. Please call again later.\r\n");
  session->Hangup();
  EXPECT_TRUE(caller.WaitExit().has_value());
  EXPECT_THAT(caller.output(), HasSubstr("The line is busy. Please call again later."));
  EXPECT_TRUE(WaitFor(*session, SshSession::State::kClosed));
}

TEST_F(SshListenerTest, AgentAndX11ForwardingAreRefusedAndTheShellStillOpens) {
  Start();
  Terminal caller(Ssh({"-tt", "-A", "-X"}), 24, 80, "xterm", ":0");
  SshSession* session = Accept();
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(WaitFor(*session, SshSession::State::kOpen)) << session->notes();
  EXPECT_THAT(session->notes(), HasSubstr("X11 forwarding refused"));
  session->Write("still here\r\n");
  EXPECT_TRUE(caller.Expect("still here")) << caller.output();
}

// A loopback port that nothing listens on just now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

TEST_F(SshListenerTest, ALocalForwardIsRefusedAndTheConnectionDroppedWithinTheBound) {
  Start(/*handshake_seconds=*/5);
  const int forward_port = FreePort();
  Terminal caller(Ssh({"-N", "-o", "ExitOnForwardFailure=yes", "-L",
                       std::to_string(forward_port) + ":127.0.0.1:" + std::to_string(port_)}),
                  24, 80);
  SshSession* session = Accept();
  ASSERT_NE(session, nullptr);
  const auto accepted = Clock::now();
  // Something uses the forward: the channel is refused.
  bool used = false;
  while (!used && Clock::now() < accepted + std::chrono::seconds(4)) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(forward_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    used = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (used) {
      char byte;
      ::recv(fd, &byte, 1, 0);  // until the client gives up on the refused channel
    }
    ::close(fd);
    if (!used) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(used) << "the client never listened on the forward";
  EXPECT_TRUE(WaitFor(*session, SshSession::State::kClosed, 10));
  EXPECT_LT(Clock::now() - accepted, std::chrono::seconds(8));
  EXPECT_THAT(session->notes(), HasSubstr("forwarding refused"));
  EXPECT_THAT(session->notes(), HasSubstr("no shell within 5 seconds"));
  EXPECT_TRUE(caller.WaitExit().has_value());
}

// A client that logs in another way than "none" (OpenSSH always tries "none"
// first): the log-in it offers is taken as it comes and the shell opens.
// SSH_AUTH_SUCCESS, or what the server answered instead.
int LogInAndOpenShell(int port, const std::string& way) {
  ssh_session client = ssh_new();
  const unsigned int port_number = static_cast<unsigned int>(port);
  ssh_options_set(client, SSH_OPTIONS_HOST, "127.0.0.1");
  ssh_options_set(client, SSH_OPTIONS_PORT, &port_number);
  ssh_options_set(client, SSH_OPTIONS_USER, "Jane Doe");
  int result = SSH_AUTH_ERROR;
  if (ssh_connect(client) == SSH_OK) {
    if (way == "password") result = ssh_userauth_password(client, nullptr, "anything");
    if (way == "keyboard-interactive") result = ssh_userauth_kbdint(client, nullptr, nullptr);
    if (way == "key") {
      ssh_key key = nullptr;
      ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key);
      result = ssh_userauth_publickey(client, nullptr, key);
      ssh_key_free(key);
      // Told which ways there are, the client takes one of them.
      if (result == SSH_AUTH_DENIED &&
          (ssh_userauth_list(client, nullptr) & SSH_AUTH_METHOD_PASSWORD)) {
        result = ssh_userauth_password(client, nullptr, "");
      }
    }
    if (result == SSH_AUTH_SUCCESS) {
      ssh_channel channel = ssh_channel_new(client);
      if (ssh_channel_open_session(channel) != SSH_OK ||
          ssh_channel_request_pty_size(channel, "vt100", 80, 25) != SSH_OK ||
          ssh_channel_request_shell(channel) != SSH_OK) {
        result = SSH_AUTH_ERROR;
      } else {
        char byte;
        ssh_channel_read_timeout(channel, &byte, 1, 0, 20000);  // until the board says something
      }
      ssh_channel_free(channel);
    }
    ssh_disconnect(client);
  }
  ssh_free(client);
  return result;
}

TEST_F(SshListenerTest, PasswordAndKeyboardInteractiveLogInsAreTakenAsTheyCome) {
  Start();
  for (const char* way : {"password", "keyboard-interactive", "key"}) {
    int result = -100;
    std::thread caller([&] { result = LogInAndOpenShell(port_, way); });
    SshSession* session = Accept();
    ASSERT_NE(session, nullptr) << way;
    EXPECT_TRUE(WaitFor(*session, SshSession::State::kOpen)) << way << ": " << session->notes();
    EXPECT_EQ(session->terminal_type(), "vt100") << way;
    EXPECT_EQ(session->window().rows, 25) << way;
    session->Write("Welcome");
    caller.join();
    EXPECT_EQ(result, SSH_AUTH_SUCCESS) << way;
  }
}

// A raw TCP connection to the listener from `from` (a loopback address).
int Connect(int port, const char* from = "127.0.0.1") {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, from, &local.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? fd : -1;
}

TEST_F(SshListenerTest, AHandshakeThatNeverEndsIsDroppedWithinTheBound) {
  Start(/*handshake_seconds=*/2);
  struct Case {
    const char* what;
    std::string sent;
  } cases[] = {
      {"silence", ""},
      {"a banner only", "SSH-2.0-Slow_1.0\r\n"},
      {"garbage", std::string("GET / HTTP/1.0\r\n\r\n\xff\xfe", 20)},
  };
  for (const Case& c : cases) {
    const int fd = Connect(port_);
    ASSERT_GE(fd, 0);
    if (!c.sent.empty()) {
      ASSERT_EQ(::send(fd, c.sent.data(), c.sent.size(), 0), ssize_t(c.sent.size()));
    }
    const auto start = Clock::now();
    SshSession* session = Accept();
    ASSERT_NE(session, nullptr) << c.what;
    EXPECT_TRUE(WaitFor(*session, SshSession::State::kClosed, 10)) << c.what;
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4500)) << c.what;
    EXPECT_FALSE(session->notes().empty()) << c.what;
    // The connection is closed: the client reads the end of it.
    char buffer[256];
    pollfd p{fd, POLLIN, 0};
    ssize_t n = 1;
    while (n > 0 && ::poll(&p, 1, 2000) > 0) n = ::recv(fd, buffer, sizeof buffer, 0);
    EXPECT_LE(n, 0) << c.what;
    ::close(fd);
  }
}

TEST_F(SshListenerTest, AFloodFromOnePlaceKeepsNoCallerFromElsewhereOut) {
  Start(/*handshake_seconds=*/30, /*most_handshakes=*/4, /*most_per_address=*/2);
  auto turned_away = [&](const char* from) {
    const int fd = Connect(port_, from);
    std::string away;
    const auto until = Clock::now() + std::chrono::seconds(5);
    std::unique_ptr<SshSession> session;
    while (away.empty() && !session && Clock::now() < until) {
      pollfd p{listen_fd_, POLLIN, 0};
      ::poll(&p, 1, 50);
      session = listener_->Accept(&away);
    }
    const bool was_turned_away = !away.empty();
    if (session) sessions_.push_back(std::move(session));
    if (was_turned_away) {
      EXPECT_EQ(away.rfind(std::string(from) + ":", 0), 0u) << away;
    }
    fds_.push_back(fd);
    return was_turned_away;
  };
  EXPECT_FALSE(turned_away("127.0.0.1"));
  EXPECT_FALSE(turned_away("127.0.0.1"));
  EXPECT_TRUE(turned_away("127.0.0.1"));  // two at once from one address
  // A caller from elsewhere is served meanwhile.
  {
    Terminal caller(Ssh({"-tt", "-b", "127.0.0.2"}), 24, 80);
    SshSession* session = Accept();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(WaitFor(*session, SshSession::State::kOpen)) << session->notes();
  }
  EXPECT_FALSE(turned_away("127.0.0.3"));
  EXPECT_FALSE(turned_away("127.0.0.4"));
  // Four at once in all: the fifth takes the place of the oldest from the
  // address that holds the most.
  EXPECT_FALSE(turned_away("127.0.0.5"));
  ASSERT_TRUE(WaitFor(*sessions_[0], SshSession::State::kClosed));
  EXPECT_THAT(sessions_[0]->notes(),
              HasSubstr("room made for a newer caller (4 handshakes at once)"));
  EXPECT_EQ(sessions_[1]->state(), SshSession::State::kHandshake);
  EXPECT_EQ(sessions_.back()->state(), SshSession::State::kHandshake);
  EXPECT_FALSE(turned_away("127.0.0.1"));  // .1 holds one now: it may have another
  sessions_.clear();
  for (int fd : fds_) ::close(fd);
}

// Callers from a few places who open their connections and never finish the
// handshake (the banner and no more, or nothing at all), as many as the
// listener takes and more as fast as they can, keep no caller from elsewhere
// out: he gets his shell while they push out only each other.
TEST_F(SshListenerTest, StalledHandshakesFromAFewPlacesKeepNoHonestCallerOut) {
  Start(/*handshake_seconds=*/30, /*most_handshakes=*/32, /*most_per_address=*/4);
  using testing_support::StalledSshConnection;
  std::vector<int> stalled;
  // Takes what is waiting; the sessions that ended go (they hold descriptors).
  auto accept_waiting = [&] {
    std::string away;
    while (std::unique_ptr<SshSession> session = listener_->Accept(&away)) {
      sessions_.push_back(std::move(session));
    }
    std::erase_if(sessions_,
                  [](const auto& s) { return s->state() == SshSession::State::kClosed; });
  };
  for (int address = 1; address <= 8; ++address) {
    for (int i = 0; i < 4; ++i) {
      stalled.push_back(StalledSshConnection(port_, address, /*banner=*/i % 2 == 0));
      accept_waiting();
    }
  }
  const auto until = Clock::now() + std::chrono::duration<double>(kWait);
  while (sessions_.size() < 32 && Clock::now() < until) {
    pollfd p{listen_fd_, POLLIN, 0};
    ::poll(&p, 1, 50);
    accept_waiting();
  }
  ASSERT_EQ(sessions_.size(), 32u);
  // Each address at its share, the total full.
  stalled.push_back(StalledSshConnection(port_, 1, false));
  std::string away;
  for (int i = 0; i < 100 && away.empty(); ++i) {
    pollfd p{listen_fd_, POLLIN, 0};
    ::poll(&p, 1, 50);
    if (auto session = listener_->Accept(&away)) sessions_.push_back(std::move(session));
  }
  EXPECT_EQ(away.rfind("127.0.0.1:", 0), 0u) << away;  // a fifth from one address is refused

  // The flood goes on from every address while the honest caller comes in.
  auto flood = std::make_unique<testing_support::StalledSshFlood>(port_, 8);
  Terminal caller(Ssh({"-tt", "-b", "127.0.0.9"}), 24, 80);
  SshSession* honest = nullptr;
  const auto deadline = Clock::now() + std::chrono::duration<double>(kWait);
  while (Clock::now() < deadline) {
    pollfd p{listen_fd_, POLLIN, 0};
    ::poll(&p, 1, 20);
    accept_waiting();
    EXPECT_LE(sessions_.size(), 33u);
    honest = nullptr;
    for (const auto& session : sessions_) {
      if (session->peer().rfind("127.0.0.9:", 0) == 0 &&
          session->state() == SshSession::State::kOpen) {
        honest = session.get();
      }
    }
    if (honest != nullptr) break;
  }
  flood.reset();
  ASSERT_NE(honest, nullptr) << "the honest caller never got his shell";
  honest->Write("Welcome to the board\r\n");
  EXPECT_TRUE(caller.Expect("Welcome to the board")) << caller.output();
  testing_support::CloseAll(stalled);
}

}  // namespace
}  // namespace netmodem
