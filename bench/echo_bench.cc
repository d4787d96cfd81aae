// The message network's tosser and packer on 10,000 messages, each beside
// the raw copy of the same bytes (read, written, synced once):
//
//   - Toss: one packet of 10,000 echomail messages of 8 lines each, from
//     the inbound into ten empty echo groups of the board's real files (a
//     group's 32,767 text records hold 1,000 such messages with their tear
//     and Origin lines, not 10,000)
//     (text, header, identity and duplicate records, the reply search by
//     MSGID, the packet synced away), against RawCopy of the packet's bytes;
//   - Scan: 10,000 messages callers posted in ten echo groups packed into the
//     uplink's .out (MSGIDs given and kept, the packet written beside,
//     synced and renamed, NETWORK.DAT twice), against RawCopy of the
//     group's header and text files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/board.h"
#include "echo/board_store.h"
#include "echo/network_state.h"
#include "echo/pass_context.h"
#include "echo/scan.h"
#include "echo/toss.h"
#include "ftn/message_body.h"
#include "ftn/packet.h"
#include "messages/group_fixture.h"
#include "null_platform.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/port.h"
#include "platform/process_runner.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMessages = 10000;
constexpr int kGroups = 10;
const ftn::Address kBoard{2, 200, 100, 0, ""};
const ftn::Address kUplink{2, 200, 1, 0, ""};

struct BenchBoard {
  explicit BenchBoard(const fs::path& dir)
      : files(dir, dir), board(core::Platform{console, clock, port, printer, files, runner}) {}
  bench_support::NullConsole console;
  platform::SystemClock clock;
  platform::NoPort port;
  bench_support::NullPrinter printer;
  platform::FileSystem files;
  platform::PosixProcessRunner runner;
  core::Board board;
};

fs::path FreshDir() {
  char pattern[] = "/tmp/veko-echo-bench-XXXXXX";
  return ::mkdtemp(pattern);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads `from` and writes its bytes to `to`, synced: what moving them costs
// with no board in between.
void RawCopy(const fs::path& from, const fs::path& to) {
  const std::string bytes = ReadFile(from);
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::abort();
  }
  ::fsync(fd);
  ::close(fd);
}

echo::NetworkSetup Setup() {
  echo::NetworkSetup setup;
  setup.address = kBoard;
  setup.origin = "The Bench Board";
  setup.uplink.address = kUplink;
  setup.uplink.password = "Sesame";
  for (int g = 0; g < kGroups; ++g) {
    setup.areas.push_back({"BENCH.ECHO" + std::to_string(g), "bench" + std::to_string(g)});
  }
  setup.bad_group = "badmail";
  return setup;
}

echo::MailPaths Paths(const fs::path& dir) {
  echo::MailPaths paths;
  paths.inbound = dir / "inbound";
  paths.kept = dir / "kept";
  paths.mail_root = dir;
  paths.layout = {"outbound", 2, ""};
  paths.state = dir / "network.dat";
  return paths;
}

// 10,000 echomail messages as the uplink forwards them, spread over the ten
// areas, every third a reply to one before it in its area.
std::string TenThousandPacket() {
  ftn::PacketHeader header;
  header.origin = kUplink;
  header.destination = kBoard;
  header.password = "Sesame";
  std::string packet = ftn::EncodePacketHeader(header);
  for (int i = 0; i < kMessages; ++i) {
    ftn::MessageBody body;
    body.area = "BENCH.ECHO" + std::to_string(i % kGroups);
    body.kludges = {ftn::Kludge::Make("MSGID", "2:300/7 " + std::to_string(10000000 + i))};
    if (i >= kGroups && i % 3 == 0) {
      body.kludges.push_back(
          ftn::Kludge::Make("REPLY", "2:300/7 " + std::to_string(10000000 + i - kGroups)));
    }
    body.kludges.push_back(ftn::Kludge::Make("CHRS", "CP437 2"));
    for (int l = 0; l < 8; ++l) {
      body.lines.push_back("Line " + std::to_string(l) + " of message " + std::to_string(i) +
                           ", with words enough to fill a line of text.");
    }
    body.tear = "Far";
    body.origin = "Far Away (2:300/7)";
    body.seen_by = {{200, 1}, {300, 7}};
    body.path = {{300, 7}, {200, 1}};
    ftn::PackedMessage m;
    m.orig_net = 300;
    m.orig_node = 7;
    m.dest_net = 200;
    m.dest_node = 100;
    m.date_time = "02 Jan 27  09:15:00";
    m.from = "Far Writer " + std::to_string(i % 50);
    m.to = "All";
    m.subject = "Subject " + std::to_string(i);
    m.text = ftn::ComposeBody(body);
    ftn::AppendPackedMessage(packet, m);
  }
  return packet + std::string(ftn::kPacketTerminator);
}

const std::string& Packet() {
  static const std::string packet = TenThousandPacket();
  return packet;
}

void BM_Toss(benchmark::State& state) {
  const echo::NetworkSetup setup = Setup();
  int tossed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = FreshDir();
    WriteFile(dir / "inbound" / "0000abcd.pkt", Packet());
    BenchBoard b(dir);
    const echo::MailPaths paths = Paths(dir);
    echo::NetworkState net_state;
    echo::DupeFile dupes(dir / "network.dup");
    dupes.Load();
    state.ResumeTiming();
    {
      echo::BoardStore store(b.board);
      echo::PassContext context{setup,
                                paths,
                                store,
                                net_state,
                                dupes,
                                0,
                                {2027, 1, 2, 0, 0, 0},
                                [](const std::string&) {}};
      tossed = echo::TossInbound(context).messages;
    }
    state.PauseTiming();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.counters["tossed"] = tossed;
  state.counters["messages_per_s"] = benchmark::Counter(
      static_cast<double>(kMessages), benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Packet().size()));
}
BENCHMARK(BM_Toss)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TossRawCopy(benchmark::State& state) {
  const fs::path dir = FreshDir();
  WriteFile(dir / "inbound" / "0000abcd.pkt", Packet());
  for (auto _ : state) RawCopy(dir / "inbound" / "0000abcd.pkt", dir / "copy");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Packet().size()));
  fs::remove_all(dir);
}
BENCHMARK(BM_TossRawCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten groups of 1,000 messages of 8 lines that callers posted.
fs::path PostedGroups() {
  const fs::path dir = FreshDir();
  const messages::fixture::GroupBytes group = messages::fixture::Group(kMessages / kGroups, 8, 1);
  for (int g = 0; g < kGroups; ++g) {
    WriteFile(dir / ("bench" + std::to_string(g) + ".hdr"), group.hdr);
    WriteFile(dir / ("bench" + std::to_string(g) + ".msg"), group.msg);
  }
  return dir;
}

void BM_Scan(benchmark::State& state) {
  const echo::NetworkSetup setup = Setup();
  const fs::path dir = PostedGroups();
  const echo::MailPaths paths = Paths(dir);
  int packed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir / "outbound");
    echo::NetworkState net_state;
    for (int g = 0; g < kGroups; ++g) {
      fs::remove(dir / ("bench" + std::to_string(g) + ".ftn"));
      net_state.scanned["bench" + std::to_string(g)] = 0;
    }
    echo::DupeFile dupes(dir / "network.dup");
    BenchBoard b(dir);
    state.ResumeTiming();
    {
      echo::BoardStore store(b.board);
      echo::PassContext context{setup,
                                paths,
                                store,
                                net_state,
                                dupes,
                                1800000000,
                                {2027, 1, 2, 0, 0, 0},
                                [](const std::string&) {}};
      packed = echo::ScanGroups(context).echomail;
    }
  }
  state.counters["packed"] = packed;
  state.counters["messages_per_s"] = benchmark::Counter(
      static_cast<double>(kMessages), benchmark::Counter::kIsIterationInvariantRate);
  fs::remove_all(dir);
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanRawCopy(benchmark::State& state) {
  const fs::path dir = PostedGroups();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (int g = 0; g < kGroups; ++g) {
      for (const char* kind : {".hdr", ".msg"}) {
        const fs::path file = dir / ("bench" + std::to_string(g) + kind);
        RawCopy(file, dir / "copy");
        bytes += static_cast<std::int64_t>(fs::file_size(file));
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
  fs::remove_all(dir);
}
BENCHMARK(BM_ScanRawCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
