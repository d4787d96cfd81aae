#include "netmodem/charset_probe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace netmodem {
namespace {

using platform::Charset;

TEST(CharsetProbe, TheCursorsMoveTellsTheSet) {
  const struct {
    std::vector<std::string> reads;  // what the terminal sends, read by read
    bool answered;
    std::optional<Charset> result;
  } cases[] = {
      {{"\x1b[5;1R\x1b[5;2R"}, true, Charset::kUtf8},
      {{"\x1b[5;1R\x1b[5;3R"}, true, Charset::kCp437},
      {{"\x1b[5;1", "0R\x1b", "[5;", "11R"}, true, Charset::kUtf8},  // cut anywhere
      {{"x\x1b[A\x1b[12;40Rq\x1b[12;42R\r"},
       true,
       Charset::kCp437},                                   // keys and other sequences around
      {{"\x1b[5;80R\x1b[6;2R"}, true, std::nullopt},       // wrapped: it tells nothing
      {{"\x1b[5;1R\x1b[5;1R"}, true, std::nullopt},        // did not move
      {{"\x1b[5;1R"}, false, std::nullopt},                // one answer so far
      {{"\x1b[6n\x1b[5;1x\x1b[;R"}, false, std::nullopt},  // no reports at all
  };
  for (const auto& c : cases) {
    CharsetProbe probe;
    std::string shown;
    for (const std::string& read : c.reads) {
      probe.Feed(read);
      shown += read;
    }
    EXPECT_EQ(probe.Answered(), c.answered) << testing::PrintToString(shown);
    EXPECT_EQ(probe.Result(), c.result) << testing::PrintToString(shown);
  }
}

TEST(CharsetProbe, OnlyTheTypesThatCouldBeEitherAreProbed) {
  for (const char* type : {"xterm-256color", "XTERM", "linux", "screen", "vt220", "SyncTERM"}) {
    EXPECT_TRUE(platform::TerminalTypeDecides(type)) << type;
  }
  for (const char* type :
       {"ansi", "ANSI", "ansi-bbs", "pcansi", "scoansi", "", "unknown", "dumb"}) {
    EXPECT_FALSE(platform::TerminalTypeDecides(type)) << type;
  }
}

}  // namespace
}  // namespace netmodem
