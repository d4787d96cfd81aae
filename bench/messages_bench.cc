// The message base on its largest groups, each operation beside the raw
// reading of the same bytes from the page cache:
//
//   - 9,999 messages of 2 lines: the most headers a group reaches under the
//     highest scroll rate (9,999), its text within the 32,767 text records;
//   - 1,559 messages of 20 lines: the most 20-line messages the 16-bit text
//     record numbers can address (1,559 x 21 records = 32,739).
//
// Timed: entering the group (format check, open, span), reading the last
// message (header and text, shown to a headless console), a MARKED search
// that matches nothing and so reads every header, and posting one message.
// The raw baselines read the same records with one pread each (RawScan) or
// the whole header file in one read (RawFile). The peak resident memory of
// the process after the searches is reported as the counter peak_rss_kb.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "messages/current_group.h"
#include "messages/draft.h"
#include "messages/messages_menu.h"
#include "messages/reading.h"
#include "null_platform.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/port.h"
#include "platform/printer.h"
#include "platform/process_runner.h"

namespace {

namespace fs = std::filesystem;

using bench_support::NullConsole;
using bench_support::NullPrinter;

struct BenchBoard {
  explicit BenchBoard(const fs::path& dir)
      : files(dir, dir), board(core::Platform{console, clock, port, printer, files, runner}) {
    board.call.local_mode = true;
    board.call.user.user_id = "READER11";
    board.call.user.security_level = 10;
    board.call.user.screen_length = 30000;  // no More pauses
  }
  NullConsole console;
  platform::SystemClock clock;
  platform::NoPort port;
  NullPrinter printer;
  platform::FileSystem files;
  platform::PosixProcessRunner runner;
  core::Board board;
};

// Lives until the process ends, when the directory is removed.
const fs::path& BenchRoot() {
  static const fs::path* root = [] {
    char pattern[] = "/tmp/veko-msgbench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(BenchRoot(), ignored);
    });
    return new fs::path(made);
  }();
  return *root;
}

messages::Draft Message(int lines) {
  messages::Draft m;
  m.to_name = "All";
  m.from_name = "Bench Writer";
  m.from_id = "BWXX0001";
  m.subject = "A subject line of a fair length";
  for (int i = 0; i < lines; ++i) {
    m.lines.push_back("Line " + std::to_string(i + 1) +
                      " of a message, written at a typical length for text.");
  }
  return m;
}

// The group of `count` messages of `lines` lines, made once per shape.
fs::path Group(int count, int lines) {
  const fs::path dir = BenchRoot() / (std::to_string(count) + "x" + std::to_string(lines));
  if (!fs::exists(dir / "bench.hdr")) {
    fs::create_directories(dir);
    BenchBoard b(dir);
    messages::OpenGroup(b.board, "bench");
    const messages::Draft m = Message(lines);
    for (int i = 0; i < count; ++i) messages::AppendMessage(b.board, m, m.lines);
    messages::CloseGroupFiles(b.board);
  }
  return dir;
}

long PeakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

#define SHAPES Args({9999, 2})->Args({1559, 20})

void BM_EnterGroup(benchmark::State& state) {
  BenchBoard b(Group(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  for (auto _ : state) {
    messages::CloseGroupFiles(b.board);
    messages::CheckHeaderFormat(b.board, "bench.hdr");
    messages::OpenGroup(b.board, "bench");
    benchmark::DoNotOptimize(messages::GetGroupSpan(b.board));
  }
}
BENCHMARK(BM_EnterGroup)->SHAPES->Unit(benchmark::kMicrosecond);

void BM_ReadLastMessage(benchmark::State& state) {
  BenchBoard b(Group(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  messages::OpenGroup(b.board, "bench");
  for (auto _ : state) {
    std::int32_t number = static_cast<std::int32_t>(state.range(0));
    bool nonstop = false;
    messages::ShowMessage(b.board, number, true, nonstop);
  }
}
BENCHMARK(BM_ReadLastMessage)->SHAPES->Unit(benchmark::kMicrosecond);

void BM_MarkedSearchWholeGroup(benchmark::State& state) {
  BenchBoard b(Group(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
  messages::OpenGroup(b.board, "bench");
  for (auto _ : state) {
    std::int32_t number = 1;
    messages::SearchMessages(b.board, number, messages::SearchKind::kYours);
  }
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}
BENCHMARK(BM_MarkedSearchWholeGroup)->SHAPES->Unit(benchmark::kMillisecond);

void BM_PostOneMessage(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(1));
  const fs::path dir = BenchRoot() / ("post" + std::to_string(lines));
  fs::create_directories(dir);
  for (const char* ext : {".hdr", ".msg"}) {
    fs::copy_file(Group(static_cast<int>(state.range(0)), lines) / (std::string("bench") + ext),
                  dir / (std::string("bench") + ext), fs::copy_options::overwrite_existing);
  }
  BenchBoard b(dir);
  messages::OpenGroup(b.board, "bench");
  const messages::Draft m = Message(lines);
  const auto headers = fs::file_size(dir / "bench.hdr");
  const auto text = fs::file_size(dir / "bench.msg");
  for (auto _ : state) {
    messages::AppendMessage(b.board, m, m.lines);
    state.PauseTiming();
    messages::CloseGroupFiles(b.board);
    fs::resize_file(dir / "bench.hdr", headers);
    fs::resize_file(dir / "bench.msg", text);
    messages::OpenGroup(b.board, "bench");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PostOneMessage)->SHAPES->Unit(benchmark::kMicrosecond);

// The raw baselines: every header with one pread each, the same for the
// last message's header and text records, and the header file in one read.
void BM_RawScanHeaders(benchmark::State& state) {
  const fs::path file =
      Group(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))) / "bench.hdr";
  const int fd = ::open(file.c_str(), O_RDONLY);
  const int count = static_cast<int>(fs::file_size(file) / messages::kHeaderSize);
  unsigned char record[messages::kHeaderSize];
  for (auto _ : state) {
    for (int r = 0; r < count; ++r) {
      benchmark::DoNotOptimize(
          ::pread(fd, record, sizeof record, static_cast<off_t>(r) * sizeof record));
    }
  }
  ::close(fd);
}
BENCHMARK(BM_RawScanHeaders)->SHAPES->Unit(benchmark::kMillisecond);

void BM_RawReadLastMessage(benchmark::State& state) {
  const fs::path dir = Group(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int hdr = ::open((dir / "bench.hdr").c_str(), O_RDONLY);
  const int msg = ::open((dir / "bench.msg").c_str(), O_RDONLY);
  const int lines = static_cast<int>(state.range(1)) + 1;
  const off_t last_header =
      static_cast<off_t>(fs::file_size(dir / "bench.hdr")) - messages::kHeaderSize;
  const off_t first_text =
      static_cast<off_t>(fs::file_size(dir / "bench.msg")) - lines * messages::kTextSize;
  unsigned char record[messages::kHeaderSize];
  for (auto _ : state) {
    benchmark::DoNotOptimize(::pread(hdr, record, messages::kHeaderSize, 0));
    benchmark::DoNotOptimize(::pread(hdr, record, messages::kHeaderSize, last_header));
    for (int i = 0; i < lines; ++i) {
      benchmark::DoNotOptimize(
          ::pread(msg, record, messages::kTextSize, first_text + i * messages::kTextSize));
    }
  }
  ::close(hdr);
  ::close(msg);
}
BENCHMARK(BM_RawReadLastMessage)->SHAPES->Unit(benchmark::kMicrosecond);

void BM_RawReadHeaderFile(benchmark::State& state) {
  const fs::path file =
      Group(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))) / "bench.hdr";
  std::vector<char> bytes(fs::file_size(file));
  const int fd = ::open(file.c_str(), O_RDONLY);
  for (auto _ : state) benchmark::DoNotOptimize(::pread(fd, bytes.data(), bytes.size(), 0));
  ::close(fd);
}
BENCHMARK(BM_RawReadHeaderFile)->SHAPES->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
