#include "ftn/netmail.h"

#include <gtest/gtest.h>

namespace ftn {
namespace {

TEST(FtnNetmailTest, AddressesFromTheHeaderAndTheKludges) {
  const Address from{2, 200, 100, 5, ""}, to{1, 301, 1, 12, ""};
  MessageBody body;
  body.kludges = NetmailKludges(from, to);
  ASSERT_EQ(body.kludges.size(), 3u);
  EXPECT_EQ(body.kludges[0].line, "INTL 1:301/1 2:200/100");
  EXPECT_EQ(body.kludges[1].line, "FMPT 5");
  EXPECT_EQ(body.kludges[2].line, "TOPT 12");
  PackedMessage m;
  SetNetmailHeader(m, from, to);
  PacketHeader packet;
  packet.origin = {2, 200, 100, 5, ""};
  packet.destination = {2, 201, 7, 0, ""};  // the uplink that routes it on

  const MessageBody received = SplitBody(ComposeBody(body));
  NetmailEnds ends = ResolveNetmail(m, received, packet, 2);
  EXPECT_TRUE(ends.intl);
  EXPECT_EQ(ends.from, from);
  EXPECT_EQ(ends.to, to);

  // Without INTL the packet's zones; without them the default.
  MessageBody plain;
  plain.kludges = {Kludge{"FMPT 5"}, Kludge{"TOPT x"}};
  ends = ResolveNetmail(m, plain, packet, 3);
  EXPECT_FALSE(ends.intl);
  EXPECT_EQ(ends.from, from);
  EXPECT_EQ(ends.to, (Address{2, 301, 1, 0, ""}));
  ends = ResolveNetmail(m, MessageBody{}, PacketHeader{}, 3);
  EXPECT_EQ(ends.from, (Address{3, 200, 100, 0, ""}));

  // A broken INTL is not trusted.
  MessageBody broken;
  broken.kludges = {Kludge{"INTL 1:301/1.5 2:200/100"}};
  EXPECT_FALSE(ResolveNetmail(m, broken, packet, 2).intl);
  EXPECT_EQ(NetmailKludges({2, 200, 100, 0, ""}, {2, 201, 7, 0, ""}).size(), 1u);
}

}  // namespace
}  // namespace ftn
