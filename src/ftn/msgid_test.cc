#include "ftn/msgid.h"

#include <gtest/gtest.h>

namespace ftn {
namespace {

TEST(FtnMsgIdTest, SerialsRiseAcrossRunsAndNeverFallBelowTheClock) {
  MsgIdCounter counter;
  EXPECT_EQ(NextMsgIdSerial(counter, 1000), 1000u);
  EXPECT_EQ(NextMsgIdSerial(counter, 1000), 1001u);  // the same second
  EXPECT_EQ(NextMsgIdSerial(counter, 999), 1002u);   // the clock went back
  EXPECT_EQ(NextMsgIdSerial(counter, 5000), 5000u);
  // The next run starts from what the last one stored.
  MsgIdCounter stored{counter.last};
  EXPECT_EQ(NextMsgIdSerial(stored, 10), 5001u);
  // State lost: the clock keeps new serials above the old ones.
  MsgIdCounter lost;
  EXPECT_EQ(NextMsgIdSerial(lost, 6000), 6000u);
  MsgIdCounter full{0xFFFFFFFF};
  EXPECT_EQ(NextMsgIdSerial(full, 6000), 1u);
}

TEST(FtnMsgIdTest, FormatAndParse) {
  EXPECT_EQ(FormatMsgId({2, 200, 100, 5, ""}, 0x2a), "2:200/100.5 0000002a");
  EXPECT_EQ(FormatMsgId({2, 200, 100, 0, "fidonet"}, 0xdeadbeef), "2:200/100@fidonet deadbeef");

  std::optional<MsgId> id = ParseMsgId(" 2:200/100.5 0000002A ");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->origin, "2:200/100.5");
  EXPECT_EQ(id->address, (Address{2, 200, 100, 5, ""}));
  EXPECT_EQ(id->serial, 0x2au);
  id = ParseMsgId("<1234@news.example> 1a");  // a gateway's origin
  ASSERT_TRUE(id);
  EXPECT_EQ(id->origin, "<1234@news.example>");
  EXPECT_FALSE(id->address);
  EXPECT_EQ(id->serial, 0x1au);
  for (const char* bad : {"", "2:200/100", "2:200/100 123456789", "2:200/100 xyz", " 1a"}) {
    EXPECT_FALSE(ParseMsgId(bad)) << bad;
  }
}

TEST(FtnMsgIdTest, DupeHistoryIsBoundedAndSurvivesItsEncoding) {
  const std::uint64_t a = DupeKey("FIDO.TEST", "2:200/100 00000001");
  EXPECT_EQ(a, DupeKey("fido.test", "2:200/100 00000001"));   // the area in any case
  EXPECT_NE(a, DupeKey("FIDO.OTHER", "2:200/100 00000001"));  // the same MSGID elsewhere
  EXPECT_NE(a, DupeKey("FIDO.TEST", "2:200/100 00000002"));

  DupeHistory history(3);
  EXPECT_TRUE(history.Add(1));
  EXPECT_FALSE(history.Add(1));
  EXPECT_TRUE(history.Add(2));
  EXPECT_TRUE(history.Add(3));
  EXPECT_TRUE(history.Add(a));  // 1 goes
  EXPECT_FALSE(history.Contains(1));
  EXPECT_TRUE(history.Contains(2) && history.Contains(3) && history.Contains(a));
  EXPECT_EQ(history.size(), 3u);

  const std::string bytes = history.Encode();
  ASSERT_EQ(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x02\0\0\0\0\0\0\0", 8));
  const DupeHistory back = DupeHistory::Decode(bytes + "xyz", 3);  // a cut-off record ignored
  EXPECT_EQ(back.Encode(), bytes);
  const DupeHistory smaller = DupeHistory::Decode(bytes, 2);  // the newest kept
  EXPECT_FALSE(smaller.Contains(2));
  EXPECT_TRUE(smaller.Contains(3) && smaller.Contains(a));
}

}  // namespace
}  // namespace ftn
