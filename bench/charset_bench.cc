// The cost of the caller's character set on a nonstop 1 MiB display (box
// drawing, blocks, accents, ANSI colours and text, as display files hold
// them): the CP437 pass-through against the UTF-8 translation out, and what
// a UTF-8 caller's terminal would send back translated in.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/charset.h"

namespace {

std::string Display() {
  const std::string lines[] = {
      "\x1b[1;37;"
      "44m\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb\x1b["
      "0m\r\n",
      "\xba Caf\x82 du Nord - Gr\x81\xe1"
      "e \xb0\xb1\xb2\xdb\xba\r\n",
      "\x1b[33mNew files since your last call:\x1b[0m 12 in 3 areas\r\n",
      "\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc\r\n",
  };
  std::string display;
  while (display.size() < (1 << 20)) {
    for (const std::string& line : lines) display += line;
  }
  display.resize(1 << 20);
  return display;
}

void Out(benchmark::State& state, platform::Charset charset) {
  const std::string display = Display();
  std::string sent;
  for (auto _ : state) {
    platform::CharsetEncoder encoder(charset);
    sent.clear();
    // In the pieces a line writes: a screen line at a time.
    for (std::size_t at = 0; at < display.size(); at += 80) {
      encoder.Encode(std::string_view(display).substr(at, 80), sent);
    }
    benchmark::DoNotOptimize(sent.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(display.size()));
  state.counters["sent_bytes"] = static_cast<double>(sent.size());
}

void BM_DisplayOutCp437(benchmark::State& state) { Out(state, platform::Charset::kCp437); }
void BM_DisplayOutUtf8(benchmark::State& state) { Out(state, platform::Charset::kUtf8); }

void BM_TypedInUtf8(benchmark::State& state) {
  const std::string typed = platform::CharsetEncoder(platform::Charset::kUtf8).Encode(Display());
  std::string board;
  for (auto _ : state) {
    platform::CharsetDecoder decoder(platform::Charset::kUtf8);
    board.clear();
    for (std::size_t at = 0; at < typed.size(); at += 64) {
      decoder.Decode(std::string_view(typed).substr(at, 64), board);
    }
    benchmark::DoNotOptimize(board.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(typed.size()));
}

BENCHMARK(BM_DisplayOutCp437)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayOutUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedInUtf8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
