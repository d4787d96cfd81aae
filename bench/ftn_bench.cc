// Packets of 10,000 echomail messages: writing them (the bodies composed and
// packed), reading them (walked and each text split into its parts, as the
// tosser will), and, as the floor, a raw copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ftn/message_body.h"
#include "ftn/msgid.h"
#include "ftn/packet.h"

namespace {

constexpr int kMessages = 10000;
const ftn::Address kBoard{2, 200, 100, 0, ""};

std::vector<ftn::MessageBody> Bodies() {
  std::vector<ftn::MessageBody> bodies;
  ftn::MsgIdCounter counter;
  for (int i = 0; i < kMessages; ++i) {
    ftn::MessageBody body;
    body.area = "FIDO.TEST";
    body.kludges = {ftn::Kludge::Make("MSGID", ftn::FormatMsgId(kBoard, ftn::NextMsgIdSerial(
                                                                            counter, 1800000000))),
                    ftn::Kludge::Make("CHRS", "CP437 2"), ftn::Kludge::Make("PID", "VEKO")};
    for (int line = 0; line < 20; ++line) {
      body.lines.push_back("Line " + std::to_string(line) + " of message " + std::to_string(i) +
                           ": the quick brown fox jumps over the lazy dog.");
    }
    body.tear = "VEKO";
    body.origin = "The Board (2:200/100)";
    body.seen_by = {{200, 1}, {200, 100}, {201, 7}, {201, 8}, {300, 1}};
    body.path = {{201, 7}};
    ftn::AddExportControl(body, kBoard, {{2, 201, 7, 0, ""}});
    bodies.push_back(std::move(body));
  }
  return bodies;
}

ftn::PackedMessage Header(int i) {
  ftn::PackedMessage m;
  m.orig_net = 200;
  m.orig_node = 100;
  m.dest_net = 201;
  m.dest_node = 7;
  m.date_time = "02 Jan 27  11:20:27";
  m.from = "Ann Sender";
  m.to = "All";
  m.subject = "Benchmark message " + std::to_string(i);
  return m;
}

std::string WritePacket(const std::vector<ftn::MessageBody>& bodies) {
  ftn::PacketHeader header;
  header.origin = kBoard;
  header.destination = {2, 201, 7, 0, ""};
  std::string packet = ftn::EncodePacketHeader(header);
  for (int i = 0; i < kMessages; ++i) {
    ftn::PackedMessage m = Header(i);
    m.text = ftn::ComposeBody(bodies[i]);
    ftn::AppendPackedMessage(packet, m);
  }
  packet += ftn::kPacketTerminator;
  return packet;
}

void BM_WritePacket(benchmark::State& state) {
  const std::vector<ftn::MessageBody> bodies = Bodies();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string packet = WritePacket(bodies);
    bytes = packet.size();
    benchmark::DoNotOptimize(packet.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMessages);
}

void BM_ReadPacket(benchmark::State& state) {
  const std::string packet = WritePacket(Bodies());
  const bool split = state.range(0) != 0;
  for (auto _ : state) {
    ftn::MemorySource source(packet);
    ftn::PacketReader reader(source);
    ftn::PacketHeader header;
    reader.ReadHeader(&header);
    ftn::PackedMessage m;
    std::size_t lines = 0;
    while (reader.ReadMessage(&m) == ftn::PacketReader::Next::kMessage) {
      if (split) lines += ftn::SplitBody(m.text).lines.size();
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMessages);
}

void BM_RawCopy(benchmark::State& state) {
  const std::string packet = WritePacket(Bodies());
  std::string copy(packet.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), packet.data(), packet.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.size()));
  state.counters["packet_bytes"] = static_cast<double>(packet.size());
}

BENCHMARK(BM_WritePacket)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPacket)->Arg(0)->Arg(1)->ArgName("split")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCopy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
