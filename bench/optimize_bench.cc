// The daily maintenance at its largest: scrolling the biggest groups the
// record counts allow (1,559 messages of 20 lines, and 9,999 of 2 lines:
// header and text files hold at most 32,767 records each) and the whole
// optimization run with 100,000 users and ten groups of 1,559 x 20 lines.
// Each is set against the raw copy of the same files (read whole, written
// whole to a new file, synced, renamed into place) and the ratio printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "config/system_settings.h"
#include "core/board.h"
#include "core/switches.h"
#include "messages/current_group.h"
#include "messages/group_fixture.h"
#include "messages/group_scroll.h"
#include "null_platform.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/port.h"
#include "platform/printer.h"
#include "platform/process_runner.h"
#include "session/maintenance.h"
#include "users/user_maintenance.h"
#include "users/user_record.h"

namespace {

namespace fs = std::filesystem;

using bench_support::NullConsole;
using bench_support::NullPrinter;

// A headless board in a directory of its own, with no line.
struct BenchBoard {
  explicit BenchBoard(const fs::path& dir, std::string tail = "/RU")
      : files(dir, dir), board(core::Platform{console, clock, port, printer, files, runner}) {
    board.switches = core::Switches(tail);
    core::Settings settings;
    settings.com_port = 0;
    board.LoadSettings(settings);
  }
  NullConsole console;
  platform::SystemClock clock;
  platform::NoPort port;
  NullPrinter printer;
  platform::FileSystem files;
  platform::PosixProcessRunner runner;
  core::Board board;
};

fs::path BenchRoot() {
  static const fs::path root = [] {
    char pattern[] = "/tmp/veko-optimize-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) std::abort();
    return fs::path(made);
  }();
  return root;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct GroupSize {
  int messages, lines;
};
constexpr GroupSize kTwentyLines{1559, 20};
constexpr GroupSize kTwoLines{9999, 2};

// The group and 2,000 readers spread over its numbers.
const messages::fixture::GroupBytes& GroupFor(GroupSize size) {
  static std::map<std::pair<int, int>, messages::fixture::GroupBytes> made;
  auto& g = made[{size.messages, size.lines}];
  if (g.hdr.empty()) {
    std::vector<std::pair<std::string, long>> readers;
    for (int i = 0; i < 2000; ++i)
      readers.push_back({"RD" + std::to_string(100000 + i), (i * 7919L) % size.messages});
    g = messages::fixture::Group(size.messages, size.lines, 1, readers);
  }
  return g;
}

void InstallGroup(const fs::path& dir, const std::string& name,
                  const messages::fixture::GroupBytes& g) {
  WriteBytes(dir / (name + ".hdr"), g.hdr);
  WriteBytes(dir / (name + ".msg"), g.msg);
  WriteBytes(dir / (name + ".ptr"), g.ptr);
}

// The yardstick: each file read whole, written whole beside, synced and
// renamed over itself.
void RawCopy(const std::vector<fs::path>& files) {
  for (const fs::path& path : files) {
    platform::RecordFile in;
    if (in.Open(path, false) != 0) std::abort();
    std::vector<unsigned char> bytes(static_cast<std::size_t>(in.Length()));
    if (!bytes.empty() && in.ReadAt(0, bytes.data(), bytes.size()) != 0) std::abort();
    in.Close();
    fs::path next = path;
    next += ".cpy";
    platform::RecordFile out;
    if (out.Open(next, true) != 0 || out.Truncate(0) != 0) std::abort();
    if (!bytes.empty() && out.WriteAt(0, bytes.data(), bytes.size()) != 0) std::abort();
    if (out.Sync() != 0) std::abort();
    out.Close();
    if (platform::ReplaceFile(next, path) != 0) std::abort();
  }
}

std::vector<fs::path> GroupPaths(const fs::path& dir, const std::string& name) {
  return {dir / (name + ".hdr"), dir / (name + ".msg"), dir / (name + ".ptr")};
}

// ---- 100,000 users: USER.LOG in registration order, a few deleted.
std::string UserLog(int count) {
  static std::string made;
  if (!made.empty()) return made;
  const char* first[] = {"Aaron",  "bob",   "Carl",   "dina",  "Eve",   "Frank", "gina",
                         "Harry",  "Ivy",   "John",   "karen", "Linda", "Mary",  "nick",
                         "Oscar",  "Paul",  "Quinn",  "rita",  "Sam",   "Tina",  "Ursula",
                         "Victor", "wendy", "Xavier", "Yves",  "zoe"};
  const char* last[] = {"Smith", "jones", "Brown", "Wilson", "Taylor", "Evans", "Walker", "Green"};
  std::mt19937 random(1994);
  made.reserve(static_cast<std::size_t>(count) * users::kUserRecordSize);
  for (int i = 0; i < count; ++i) {
    core::UserRecord r;
    r.first_name = first[random() % 26];
    r.last_name = last[random() % 8] + std::to_string(random() % 1000);
    r.password = "x";
    r.deleted = random() % 50 == 0 ? -1 : 0;
    r.user_id = "U" + std::to_string(1000000 + i);
    r.calling_from = "Testville";
    r.registered_date = r.last_on_date = "06-01-1994";
    r.registered_time = r.last_on_time = "12:00:00";
    unsigned char raw[users::kUserRecordSize];
    users::EncodeUserRecord(r, raw);
    made.append(reinterpret_cast<const char*>(raw), users::kUserRecordSize);
  }
  return made;
}

constexpr int kUsers = 100000;
constexpr int kGroups = 10;

std::string GroupName(int g) { return g == 0 ? "main" : "group" + std::to_string(g); }

void InstallBoard(const fs::path& dir) {
  for (const fs::path& entry : fs::directory_iterator(dir)) fs::remove_all(entry);
  WriteBytes(dir / "user.log", UserLog(kUsers));
  WriteBytes(dir / "daily.bat", "exit 0\n");
  WriteBytes(dir / "optimize.log", "01-01-1990\r\n");
  std::string group_ini;
  for (int g = 0; g < kGroups; ++g) {
    InstallGroup(dir, GroupName(g), GroupFor(kTwentyLines));
    if (g > 0)
      group_ini +=
          "GROUP_NAME=Group " + std::to_string(g) + "\r\nGROUP_FILENAME=" + GroupName(g) + "\r\n";
  }
  WriteBytes(dir / "group.ini", group_ini + "END_OF_GROUPS=\r\n");
}

std::vector<fs::path> BoardPaths(const fs::path& dir) {
  std::vector<fs::path> paths = {dir / "user.log"};
  for (int g = 0; g < kGroups; ++g) {
    for (const fs::path& p : GroupPaths(dir, GroupName(g))) paths.push_back(p);
  }
  return paths;
}

void OptimizationRun(const fs::path& dir) {
  BenchBoard b(dir);
  session::OptimizeSystem(b.board, 100);
  messages::CloseGroupFiles(b.board);
}

// ---- Google Benchmark entries.

void BM_ScrollGroup(benchmark::State& state) {
  const GroupSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  const fs::path dir = BenchRoot() / ("scroll-" + std::to_string(size.messages));
  fs::create_directories(dir);
  BenchBoard b(dir);
  for (auto _ : state) {
    state.PauseTiming();
    InstallGroup(dir, "main", GroupFor(size));
    state.ResumeTiming();
    messages::ScrollGroupFiles(b.board, "main");
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations()) *
      static_cast<std::int64_t>(GroupFor(size).hdr.size() + GroupFor(size).msg.size()));
}
BENCHMARK(BM_ScrollGroup)->Args({1559, 20})->Args({9999, 2})->Unit(benchmark::kMillisecond);

void BM_RawCopyGroup(benchmark::State& state) {
  const GroupSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  const fs::path dir = BenchRoot() / ("copy-" + std::to_string(size.messages));
  fs::create_directories(dir);
  InstallGroup(dir, "main", GroupFor(size));
  for (auto _ : state) RawCopy(GroupPaths(dir, "main"));
}
BENCHMARK(BM_RawCopyGroup)->Args({1559, 20})->Args({9999, 2})->Unit(benchmark::kMillisecond);

void BM_OptimizationRun(benchmark::State& state) {
  const fs::path dir = BenchRoot() / "run";
  fs::create_directories(dir);
  for (auto _ : state) {
    state.PauseTiming();
    InstallBoard(dir);
    state.ResumeTiming();
    OptimizationRun(dir);
  }
}
BENCHMARK(BM_OptimizationRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawCopyBoard(benchmark::State& state) {
  const fs::path dir = BenchRoot() / "run-copy";
  fs::create_directories(dir);
  InstallBoard(dir);
  for (auto _ : state) RawCopy(BoardPaths(dir));
}
BENCHMARK(BM_RawCopyBoard)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- The ratio table: the median of five timed runs of each.

double MedianSeconds(const std::function<void()>& prepare, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    prepare();
    const auto started = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  std::sort(times.begin(), times.end());
  return times[2];
}

void PrintRatios() {
  std::printf("\nAgainst the raw copy of the same files (median of 5):\n");
  std::printf("%-44s %12s %12s %8s\n", "work", "time (ms)", "copy (ms)", "ratio");
  auto row = [](const char* what, double work, double copy) {
    std::printf("%-44s %12.1f %12.1f %7.2fx\n", what, work * 1000, copy * 1000, work / copy);
  };
  for (GroupSize size : {kTwentyLines, kTwoLines}) {
    const fs::path dir = BenchRoot() / ("ratio-" + std::to_string(size.messages));
    fs::create_directories(dir);
    BenchBoard b(dir);
    const auto install = [&] { InstallGroup(dir, "main", GroupFor(size)); };
    const double scroll =
        MedianSeconds(install, [&] { messages::ScrollGroupFiles(b.board, "main"); });
    const double copy = MedianSeconds(install, [&] { RawCopy(GroupPaths(dir, "main")); });
    const std::string what =
        "scroll " + std::to_string(size.messages) + " x " + std::to_string(size.lines) +
        " lines (" + std::to_string((GroupFor(size).hdr.size() + GroupFor(size).msg.size()) >> 10) +
        " KiB)";
    row(what.c_str(), scroll, copy);
  }
  const fs::path dir = BenchRoot() / "ratio-run";
  fs::create_directories(dir);
  const auto install = [&] { InstallBoard(dir); };
  const double run = MedianSeconds(install, [&] { OptimizationRun(dir); });
  const double copy = MedianSeconds(install, [&] { RawCopy(BoardPaths(dir)); });
  row("optimization: 100,000 users, 10 groups 1559x20", run, copy);
  // Where the time goes: the user database is rewritten twice (regrouped,
  // then sorted), each group once.
  const double user_steps = MedianSeconds(install, [&] {
    BenchBoard b(dir);
    users::RebuildUserIndex(b.board);
    users::SortUserLog(b.board);
  });
  const double user_copy = MedianSeconds(install, [&] { RawCopy({dir / "user.log"}); });
  row("  of which USER.LOG rebuild and sort", user_steps, user_copy);
  const double group_steps = MedianSeconds(install, [&] {
    BenchBoard b(dir);
    messages::ScrollGroups(b.board, 100);
    messages::CloseGroupFiles(b.board);
  });
  std::vector<fs::path> group_files = BoardPaths(dir);
  group_files.erase(group_files.begin());
  const double group_copy = MedianSeconds(install, [&] { RawCopy(group_files); });
  row("  of which the ten group scrolls", group_steps, group_copy);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  fs::remove_all(BenchRoot());
  return 0;
}
