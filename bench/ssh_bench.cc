// The SSH way in on loopback with the real OpenSSH client: from starting the
// client to the first board text on its screen, and a nonstop 1 MiB display
// to it, against the same display over a plain loopback TCP connection (the
// bytes a telnet caller's connection carries, without the telnet line's own
// work). The client's screen is a pipe read as fast as it comes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "netmodem/listen_socket.h"
#include "netmodem/ssh_listener.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Board {
  std::string dir;
  int listen_fd = -1;
  int port = 0;
  std::unique_ptr<netmodem::SshListener> listener;

  Board() {
    char pattern[] = "/tmp/veko_ssh_bench_XXXXXX";
    dir = ::mkdtemp(pattern);
    std::string error;
    listen_fd = netmodem::ListenTcp("127.0.0.1", 0, error);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(listen_fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    listener = netmodem::SshListener::Create(listen_fd, {dir + "/ssh_host_ed25519_key"}, error);
    if (!listener) std::abort();
  }
  ~Board() {
    listener.reset();
    ::close(listen_fd);
    std::filesystem::remove_all(dir);
  }

  std::unique_ptr<netmodem::SshSession> Accept() {
    while (true) {
      pollfd p{listen_fd, POLLIN, 0};
      ::poll(&p, 1, 10);
      if (auto session = listener->Accept()) return session;
    }
  }
};

// The OpenSSH client with its keyboard an open pipe and its screen a pipe.
struct Caller {
  pid_t pid = -1;
  int keys = -1, screen = -1;

  Caller(const Board& board) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) std::abort();
    pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      const std::string port = std::to_string(board.port);
      const std::string known = "UserKnownHostsFile=" + board.dir + "/known_hosts";
      ::execlp("ssh", "ssh", "-tt", "-F", "/dev/null", "-p", port.c_str(), "-o", known.c_str(),
               "-o", "StrictHostKeyChecking=accept-new", "-o", "BatchMode=yes", "-o",
               "LogLevel=ERROR", "bbs@127.0.0.1", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    keys = in[1];
    screen = out[0];
  }
  ~Caller() {
    ::close(keys);
    ::close(screen);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

// Reads `fd` until `count` bytes came.
void ReadBytes(int fd, std::size_t count) {
  char buffer[65536];
  while (count > 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) std::abort();
    count -= std::min<std::size_t>(count, static_cast<std::size_t>(n));
  }
}

std::string Display() {
  std::string display;
  for (int i = 0; display.size() < (1 << 20); ++i) {
    display += "Line " + std::to_string(i) +
               " of the nonstop display ....................................\r\n";
  }
  display.resize(1 << 20);
  return display;
}

void BM_SshConnectToFirstPrompt(benchmark::State& state) {
  Board board;
  const std::string prompt = "What is your FIRST name? ";
  for (auto _ : state) {
    const auto start = Clock::now();
    Caller caller(board);
    auto session = board.Accept();
    while (session->state() == netmodem::SshSession::State::kHandshake)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    session->Write(prompt);
    ReadBytes(caller.screen, prompt.size());
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

void BM_SshDisplay1MiB(benchmark::State& state) {
  Board board;
  Caller caller(board);
  auto session = board.Accept();
  while (session->state() == netmodem::SshSession::State::kHandshake)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string display = Display();
  for (auto _ : state) {
    const auto start = Clock::now();
    std::thread reader([&] { ReadBytes(caller.screen, display.size()); });
    session->Write(display);
    reader.join();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(display.size()));
}

void BM_TcpDisplay1MiB(benchmark::State& state) {
  std::string error;
  const int listen_fd = netmodem::ListenTcp("127.0.0.1", 0, error);
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(listen_fd, reinterpret_cast<sockaddr*>(&address), &length);
  const int caller = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address);
  const int line = ::accept(listen_fd, nullptr, nullptr);
  const std::string display = Display();
  for (auto _ : state) {
    const auto start = Clock::now();
    std::thread reader([&] { ReadBytes(caller, display.size()); });
    for (std::size_t at = 0; at < display.size();) {
      const ssize_t n = ::send(line, display.data() + at, display.size() - at, MSG_NOSIGNAL);
      if (n <= 0) std::abort();
      at += static_cast<std::size_t>(n);
    }
    reader.join();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(display.size()));
  ::close(line);
  ::close(caller);
  ::close(listen_fd);
}

BENCHMARK(BM_SshConnectToFirstPrompt)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SshDisplay1MiB)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TcpDisplay1MiB)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
