// The file library's costs: ZMODEM through the telnet modem's relay both
// ways (lrzsz on both ends, the board's side run by the process runner as
// ftx.bat would run it) against sz piped straight into rz on the same
// machine, whose ratio is the relay's price; and one FIND over an area of
// 10,000 FILES.LST entries.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/board.h"
#include "files/listings.h"
#include "netmodem/network_modem.h"
#include "null_platform.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/port.h"
#include "platform/printer.h"
#include "platform/process_runner.h"
// The caller of the end-to-end transfer tests: a telnet client that lends
// its connection to rz, as a terminal program does.
#include "../tests/e2e/files_telnet_caller.cc"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTransferBytes = 8u << 20;

fs::path BenchRoot() {
  static const fs::path root = [] {
    char pattern[] = "/tmp/veko-files-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) std::abort();
    return fs::path(made);
  }();
  return root;
}

// Random bytes, a quarter of them 0xFF: the relay doubles every one.
const fs::path& TransferFile() {
  static const fs::path file = [] {
    const fs::path path = BenchRoot() / "send" / "DATA.BIN";
    fs::create_directories(path.parent_path());
    std::mt19937 random(5);
    std::string bytes(kTransferBytes, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 4 == 0 ? 0xff : random() & 0xff);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }();
  return file;
}

pid_t Start(const std::vector<std::string>& argv, int line, const fs::path& directory) {
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(line, 0);
    dup2(line, 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

bool HaveLrzsz() { return access("/usr/bin/sz", X_OK) == 0 && access("/usr/bin/rz", X_OK) == 0; }

void BM_ZmodemPiped(benchmark::State& state) {
  if (!HaveLrzsz()) return state.SkipWithError("lrzsz is not installed");
  const fs::path receive = BenchRoot() / "piped";
  fs::create_directories(receive);
  for (auto _ : state) {
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
    const pid_t sender = Start({"/usr/bin/sz", "--binary", "--quiet", TransferFile().string()},
                               pair[0], BenchRoot());
    const pid_t receiver = Start({"/usr/bin/rz", "--binary", "--quiet", "-y"}, pair[1], receive);
    close(pair[0]);
    close(pair[1]);
    int status = 0;
    waitpid(sender, &status, 0);
    waitpid(receiver, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("rz failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTransferBytes));
}
BENCHMARK(BM_ZmodemPiped)->Unit(benchmark::kMillisecond)->UseRealTime();

// The board's end of the telnet modem, answered as the modem control does.
std::string ReadFor(netmodem::NetworkModem& port, std::string_view text, double seconds) {
  std::string seen;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
    seen += port.ReadAvailable();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return seen;
}

enum class Direction { kDownload, kUpload };

// One file through the relay per iteration: the board's side run by the
// process runner as ftx.bat runs a driver, the caller's by a telnet client
// that lends its connection to the other driver, with TCP_NODELAY (state
// argument 1, as PuTTY or SyncTERM) or without (0, as the system's telnet). The caller lives in a
// process of its own, as he would: a child started by one side must never
// inherit the other side's ends of the line. The time is the board's: from
// the start of its driver to its end, the whole file delivered.
void ZmodemThroughTelnetRelay(benchmark::State& state, Direction direction) {
  if (!HaveLrzsz()) return state.SkipWithError("lrzsz is not installed");
  const bool download = direction == Direction::kDownload;
  netmodem::NetworkModem port{"127.0.0.1", 0, netmodem::HayesOptions{.answer_delay = 0.05}};
  port.Open(platform::LineSettings{});
  port.Write("ATZ\r\n");
  ReadFor(port, "OK", 2);
  port.Write("ATE0F1M0Q0V1X1S0=1S12=5\r\n");
  ReadFor(port, "OK", 2);
  const fs::path receive = BenchRoot() / (download ? "downloaded" : "uploaded");
  fs::create_directories(receive);
  const fs::path script = BenchRoot() / (download ? "send.sh" : "receive.sh");
  // The drivers as the demo's ftx.bat runs them.
  std::ofstream(script)
      << (download ? "exec /usr/bin/sz --binary --quiet \"$1\" 2>/dev/null\n"
                   : "cd \"$1\" && exec /usr/bin/rz --binary --quiet -y 2>/dev/null\n");
  int go[2], done[2];
  if (pipe2(go, O_CLOEXEC) != 0 || pipe2(done, O_CLOEXEC) != 0) return state.SkipWithError("pipe");
  const pid_t caller_pid = fork();
  if (caller_pid == 0) {
    close(go[1]);
    close(done[0]);
    e2e::TelnetCaller caller(port.BoundPort(), state.range(0) != 0);
    char c;
    while (read(go[0], &c, 1) == 1) {
      const char status = static_cast<char>(
          download
              ? caller.RunDriver({"/usr/bin/rz", "--binary", "--quiet", "-y"}, receive.string())
              : caller.RunDriver({"/usr/bin/sz", "--binary", "--quiet", TransferFile().string()},
                                 BenchRoot().string()));
      if (write(done[1], &status, 1) != 1) break;
    }
    _exit(0);
  }
  close(go[0]);
  close(done[1]);
  if (ReadFor(port, "CONNECT", 10).find("CONNECT") == std::string::npos) {
    return state.SkipWithError("the caller was not answered");
  }
  platform::PosixProcessRunner runner;
  for (auto _ : state) {
    platform::ChildLaunch launch;
    launch.program = "/bin/sh";
    launch.args = {script.string(), download ? TransferFile().string() : receive.string()};
    launch.directory = BenchRoot();
    launch.binary = true;
    platform::ChildOutcome outcome;
    std::string error;
    const char start = 'g';
    if (write(go[1], &start, 1) != 1) return state.SkipWithError("no caller");
    const auto t0 = std::chrono::steady_clock::now();
    runner.Run(launch, &port, &outcome, &error);
    const auto t1 = std::chrono::steady_clock::now();
    // The board goes on serving its line (what the relay still holds goes
    // out) until the caller's driver is done.
    pollfd caller_done{done[0], POLLIN, 0};
    while (poll(&caller_done, 1, 2) == 0) port.ReadAvailable();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    char driver_status = -1;
    if (read(done[0], &driver_status, 1) != 1 || driver_status != 0 || outcome.exit_status != 0) {
      state.SkipWithError("the transfer failed");
    }
  }
  close(go[1]);
  waitpid(caller_pid, nullptr, 0);
  close(done[0]);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTransferBytes));
  if (fs::file_size(receive / "DATA.BIN") != kTransferBytes) state.SkipWithError("short file");
}

void BM_ZmodemDownloadThroughTelnetRelay(benchmark::State& state) {
  ZmodemThroughTelnetRelay(state, Direction::kDownload);
}
BENCHMARK(BM_ZmodemDownloadThroughTelnetRelay)
    ->ArgName("nodelay")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);

void BM_ZmodemUploadThroughTelnetRelay(benchmark::State& state) {
  ZmodemThroughTelnetRelay(state, Direction::kUpload);
}
BENCHMARK(BM_ZmodemUploadThroughTelnetRelay)
    ->ArgName("nodelay")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);

using bench_support::NullConsole;
using bench_support::NullPrinter;

// "F<n>.ZIP", built up step by step (GCC 12 warns, wrongly, of overlapping
// copies in the one-expression form).
std::string EntryName(int n) {
  std::string name = "F";
  name += std::to_string(n);
  name += ".ZIP";
  return name;
}

// FIND for a text that one entry in 100 holds, in an area of 10,000 entries
// (each with its hidden uploader line) and a second, small area.
void BM_FindOverTenThousandEntries(benchmark::State& state) {
  const fs::path dir = BenchRoot() / "find";
  fs::create_directories(dir / "big");
  fs::create_directories(dir / "small");
  {
    std::ofstream ini(dir / "FILES.INI", std::ios::binary);
    ini << "FILES_AREA=Big\r\nFILES_PATH=big\r\nFILES_AREA=Small\r\nFILES_PATH=small\r\n";
    std::ofstream big(dir / "big" / "FILES.LST", std::ios::binary);
    for (int n = 0; n < 10000; ++n) {
      big << "~ Some Uploader\r\n"
          << files::EntryLine(EntryName(n), 1000 + n, "12-24-26",
                              n % 100 == 0 ? "The needle in the stack" : "Ordinary hay")
          << "\r\n";
    }
    std::ofstream(dir / "small" / "FILES.LST", std::ios::binary) << "X.ZIP   1 12-24-26  hay\r\n";
  }
  NullConsole console;
  platform::SystemClock clock;
  platform::NoPort port;
  NullPrinter printer;
  platform::FileSystem file_system(dir, dir);
  platform::PosixProcessRunner runner;
  core::Board board(core::Platform{console, clock, port, printer, file_system, runner});
  board.call.user.screen_length = 23;
  for (auto _ : state) {
    board.input.last.nonstop = true;  // no More prompt
    files::SearchForText(board, 0, "Big", "BIG\\", "NEEDLE");
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FindOverTenThousandEntries)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
