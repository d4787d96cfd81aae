#include "ftn/outbound.h"

#include <gtest/gtest.h>

namespace ftn {
namespace {

TEST(FtnOutboundTest, NamesOfTheBinkleyStyleOutbound) {
  const OutboundLayout layout{"outbound", 2, "fidonet"};
  struct Case {
    const char* address;
    OutboundFile file;
    Flavour flavour;
    const char* path;
  } cases[] = {
      {"2:200/100", OutboundFile::kNetmail, Flavour::kNormal, "outbound/00c80064.out"},
      {"2:200/100", OutboundFile::kNetmail, Flavour::kCrash, "outbound/00c80064.cut"},
      {"2:200/100", OutboundFile::kNetmail, Flavour::kHold, "outbound/00c80064.hut"},
      {"2:200/100", OutboundFile::kFlow, Flavour::kDirect, "outbound/00c80064.dlo"},
      {"2:200/100", OutboundFile::kFlow, Flavour::kImmediate, "outbound/00c80064.ilo"},
      {"2:200/100", OutboundFile::kBusy, Flavour::kNormal, "outbound/00c80064.bsy"},
      {"2:200/100", OutboundFile::kRequest, Flavour::kNormal, "outbound/00c80064.req"},
      {"2:200/100.12", OutboundFile::kFlow, Flavour::kNormal, "outbound/00c80064.pnt/0000000c.flo"},
      {"1:32767/0", OutboundFile::kNetmail, Flavour::kNormal, "outbound.001/7fff0000.out"},
      {"2:200/100@fidonet", OutboundFile::kNetmail, Flavour::kNormal, "outbound/00c80064.out"},
      {"21:1/101@fsxnet", OutboundFile::kNetmail, Flavour::kNormal, "fsxnet.015/00010065.out"},
      {"4095:1/1", OutboundFile::kNetmail, Flavour::kNormal, "outbound.fff/00010001.out"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> path =
        OutboundPath(layout, *ParseAddress(c.address), c.file, c.flavour);
    ASSERT_TRUE(path) << c.address;
    EXPECT_EQ(*path, c.path);
  }
  EXPECT_FALSE(OutboundPath(layout, {4096, 1, 1, 0, ""}, OutboundFile::kNetmail));
  EXPECT_FALSE(OutboundPath({"../out", 2, ""}, {2, 1, 1, 0, ""}, OutboundFile::kNetmail));
  EXPECT_FALSE(
      OutboundPath(layout, {2, 1, 1, 0, "../x"}, OutboundFile::kNetmail));  // not a parsed domain
  EXPECT_EQ(OutboundFolder(layout, {3, 1, 1, 0, ""}), "outbound.003");
}

TEST(FtnOutboundTest, NamesFromOutsideAreChecked) {
  for (const char* good : {"38dd7b00.pkt", "00C80064.MO0", "file.tic", "README", "a-b_c.txt"}) {
    EXPECT_TRUE(IsSafeInboundName(good)) << good;
  }
  for (const char* bad : {"", ".", "..", "../x.pkt", "a/b.pkt", "a\\b.pkt", ".hidden", "bell\a.pkt",
                          "new\nline.pkt", "sp ace.pkt", "del\x7f.pkt", "caf\xe9.pkt"}) {
    EXPECT_FALSE(IsSafeInboundName(bad)) << bad;
  }
  EXPECT_FALSE(IsSafeInboundName(std::string(256, 'a')));
  struct Case {
    const char* name;
    InboundKind kind;
  } cases[] = {
      {"38dd7b00.pkt", InboundKind::kPacket}, {"38DD7B00.PKT", InboundKind::kPacket},
      {"00c80064.mo0", InboundKind::kBundle}, {"00c80064.SUa", InboundKind::kBundle},
      {"00c80064.we9", InboundKind::kBundle}, {"x.tic", InboundKind::kTic},
      {"x.zip", InboundKind::kOther},         {"x.mo", InboundKind::kOther},
      {"README", InboundKind::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyInbound(c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace ftn
