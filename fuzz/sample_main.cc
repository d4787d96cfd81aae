// Runs a libFuzzer target without libFuzzer, over a bounded sample that is
// the same every run: each file named on the command line, then inputs made
// from a fixed seed (random bytes, and bytes from a small alphabet of the
// codes the targets care about). Built for the test command with any
// compiler; the target aborts on a broken promise, which fails the test.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  static const unsigned char kAlphabet[] = {
      0,    7,    8,    10,   13,   27,   '[',  ';',  '1',  'm',  'A',  'T',  '+',  0xff, 0xfd,
      0xfb, 0xfa, 0xf0, 0x80, 0xbf, 0xc3, 0xa4, 0xe2, 0x95, 0x94, 0xf0, 0x9f, 0xed, 0xc9, 0xdb};
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  constexpr int kRuns = 20000;
  std::string input;
  for (int run = 0; run < kRuns; ++run) {
    input.resize(next() % 300);
    const bool from_alphabet = run % 2 == 0;
    for (char& c : input) {
      const uint64_t r = next();
      c = static_cast<char>(from_alphabet ? kAlphabet[r % sizeof kAlphabet] : r & 0xff);
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  std::printf("%d inputs ran\n", kRuns + argc - 1);
  return 0;
}
