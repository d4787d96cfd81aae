// The packer over a fake message base and a real outbound: what leaves, with
// which kludges, once only; the packet waiting for binkd added to; a node
// binkd has busy left alone; a pass cut short settled by the next.
#include "echo/scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ftn/msgid.h"
#include "ftn/netmail.h"
#include "testing/network_fixture.h"

namespace echo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::kBoardAddress;
using testing_support::kUplinkAddress;
using testing_support::NetworkFixture;

BaseMessage Local(const std::string& to, const std::string& subject, std::vector<std::string> lines,
                  std::int32_t reply_to = 0) {
  BaseMessage m;
  m.from_id = "ALAN0001";
  m.from_name = "Alan Turing";
  m.to_name = to;
  m.subject = subject;
  m.lines = std::move(lines);
  m.reply_to = reply_to;
  m.post_date = "01-02-2027";
  m.post_time = "13:14:15";
  return m;
}

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override { net.state.scanned = {{"testecho", 0}, {"linux", 0}, {"netmail", 0}}; }
  ScanResult Scan() {
    PassContext context = net.Context();
    EXPECT_EQ(SettlePending(context), 0);
    return ScanGroups(context);
  }
  ftn::ReadResult Sent() { return ftn::ReadPacket(NetworkFixture::Read(net.Outbound())); }

  NetworkFixture net;
};

TEST_F(ScanTest, EchomailAndNetmailLeaveOnceWithTheirKludges) {
  auto& echo = net.store.group("testecho");
  // A message tossed here, with the MSGID the reply below answers.
  BaseMessage far = Local("All", "From afar", {"Hello"});
  far.from_id = kNoUser;
  far.from_name = "Far Writer@2:300/7";
  const std::int32_t tossed = net.store.Post("testecho", far);
  echo.identities[tossed] = Identity{tossed, true, "2:300/7 0000abcd", "", "2:300/7"};
  net.store.Post("testecho",
                 Local("All", "First post", {"Hello, net.", "", "Caf\x82 \xc9\xcd\xbb"}));
  net.store.Post("testecho", Local("Far Writer@2:300/7", "Re: From afar", {"Welcome."}, tossed));
  BaseMessage gone = Local("All", "Deleted", {"x"});
  gone.deleted = true;
  net.store.Post("testecho", gone);
  BaseMessage secret = Local("Bob Brown", "Private", {"x"});
  secret.is_private = true;
  secret.to_id = "BOBB0002";
  net.store.Post("testecho", secret);
  BaseMessage mail = Local("Bob Far@2:300/7.2", "Netmail", {"Dear Bob,", "hello."});
  mail.is_private = true;
  net.store.Post("netmail", mail);
  net.store.Post("netmail", Local("Carol Here", "Stays", {"A local message."}));

  const ScanResult result = Scan();
  EXPECT_EQ(result.echomail, 2);
  EXPECT_EQ(result.netmail, 1);
  EXPECT_THAT(net.log, IsEmpty());
  const ftn::ReadResult sent = Sent();
  ASSERT_TRUE(sent.header_ok);
  EXPECT_EQ(sent.error, "");
  EXPECT_EQ(sent.header.origin, kBoardAddress);
  EXPECT_EQ(sent.header.destination, kUplinkAddress);
  EXPECT_EQ(sent.header.password, "Sesame");
  ASSERT_EQ(sent.messages.size(), 3u);

  const ftn::PackedMessage& first = sent.messages[0];
  EXPECT_EQ(first.from, "Alan Turing");
  EXPECT_EQ(first.to, "All");
  EXPECT_EQ(first.subject, "First post");
  EXPECT_EQ(first.date_time, "02 Jan 27  13:14:15");
  const ftn::MessageBody body = ftn::SplitBody(first.text);
  EXPECT_EQ(body.area, "TEST.ECHO");
  EXPECT_EQ(body.lines, (std::vector<std::string>{"Hello, net.", "", "Caf\x82 \xc9\xcd\xbb"}));
  EXPECT_EQ(body.tear, "VEKO");
  EXPECT_EQ(body.origin, "The Test Board (2:200/100)");
  ASSERT_NE(body.Find("MSGID"), nullptr);
  const std::optional<ftn::MsgId> id = ftn::ParseMsgId(body.Find("MSGID")->Value());
  ASSERT_TRUE(id);
  EXPECT_EQ(id->address, kBoardAddress);
  ASSERT_NE(body.Find("CHRS"), nullptr);
  EXPECT_EQ(body.Find("CHRS")->Value(), "CP437 2");
  EXPECT_EQ(body.Find("REPLY"), nullptr);
  EXPECT_THAT(body.seen_by, ElementsAre(ftn::NetNode{200, 1}, ftn::NetNode{200, 100}));
  EXPECT_THAT(body.path, ElementsAre(ftn::NetNode{200, 100}));
  // The MSGID was kept with the message before the packet was written.
  EXPECT_EQ(echo.identities[2].msgid, body.Find("MSGID")->Value());

  const ftn::MessageBody reply = ftn::SplitBody(sent.messages[1].text);
  EXPECT_EQ(sent.messages[1].to, "Far Writer");
  ASSERT_NE(reply.Find("REPLY"), nullptr);
  EXPECT_EQ(reply.Find("REPLY")->Value(), "2:300/7 0000abcd");
  EXPECT_NE(reply.Find("MSGID")->Value(), body.Find("MSGID")->Value());

  const ftn::PackedMessage& netmail = sent.messages[2];
  EXPECT_EQ(netmail.to, "Bob Far");
  EXPECT_EQ(netmail.from, "Alan Turing");
  EXPECT_TRUE(netmail.attributes & ftn::kAttributePrivate);
  const ftn::MessageBody letter = ftn::SplitBody(netmail.text);
  EXPECT_EQ(letter.area, "");
  EXPECT_FALSE(letter.origin);
  EXPECT_EQ(letter.lines, (std::vector<std::string>{"Dear Bob,", "hello."}));
  const ftn::NetmailEnds ends = ftn::ResolveNetmail(netmail, letter, sent.header, 2);
  EXPECT_EQ(ends.from, kBoardAddress);
  EXPECT_EQ(ends.to, (ftn::Address{2, 300, 7, 2, ""}));

  // Once only: the next scan has nothing to add.
  const std::string before = NetworkFixture::Read(net.Outbound());
  EXPECT_EQ(Scan().echomail, 0);
  EXPECT_EQ(NetworkFixture::Read(net.Outbound()), before);
  EXPECT_EQ(net.state.scanned["testecho"], 5);
  EXPECT_EQ(net.state.scanned["netmail"], 2);
  // And the board knows its own messages, should they come back.
  EXPECT_TRUE(
      net.dupes->Contains(ftn::DupeKey("TEST.ECHO", std::string(body.Find("MSGID")->Value()))));
  EXPECT_FALSE(std::filesystem::exists(net.dir() / "outbound" / "00c80001.bsy"));
}

TEST_F(ScanTest, AGroupNewToTheNetworkSendsNothingFromBefore) {
  net.state.scanned.erase("linux");
  net.store.Post("linux", Local("All", "Old", {"From before the network"}));
  net.store.Post("linux", Local("All", "Old", {"This one too"}));
  EXPECT_EQ(Scan().echomail, 0);
  EXPECT_EQ(net.state.scanned["linux"], 2);
  EXPECT_FALSE(std::filesystem::exists(net.Outbound()));
  net.store.Post("linux", Local("All", "New", {"This one leaves"}));
  EXPECT_EQ(Scan().echomail, 1);
  ASSERT_EQ(Sent().messages.size(), 1u);
  EXPECT_EQ(Sent().messages[0].subject, "New");
  // The mark is kept in NETWORK.DAT for the next run.
  NetworkState stored;
  ASSERT_EQ(LoadState(net.paths.state, stored), 0);
  EXPECT_EQ(stored, net.state);
}

TEST_F(ScanTest, APacketStillWaitingForBinkdIsAddedTo) {
  net.store.Post("testecho", Local("All", "One", {"1"}));
  Scan();
  net.store.Post("testecho", Local("All", "Two", {"2"}));
  Scan();
  const ftn::ReadResult sent = Sent();
  EXPECT_EQ(sent.error, "");
  ASSERT_EQ(sent.messages.size(), 2u);
  EXPECT_EQ(sent.messages[0].subject, "One");
  EXPECT_EQ(sent.messages[1].subject, "Two");
  EXPECT_THAT(net.Files(net.dir() / "outbound"), ElementsAre("00c80001.out"));
}

TEST_F(ScanTest, ANodeBinkdHasBusyIsLeftAloneUntilItIsFree) {
  NetworkFixture::Write(net.dir() / "outbound" / "00c80001.bsy", "binkd");
  net.store.Post("testecho", Local("All", "Waits", {"for binkd"}));
  const ScanResult busy = Scan();
  EXPECT_TRUE(busy.busy);
  EXPECT_EQ(busy.echomail, 0);
  EXPECT_EQ(net.state.scanned["testecho"], 0);
  const std::string msgid = net.store.group("testecho").identities[1].msgid;
  EXPECT_FALSE(msgid.empty());
  EXPECT_EQ(NetworkFixture::Read(net.dir() / "outbound" / "00c80001.bsy"), "binkd");

  std::filesystem::remove(net.dir() / "outbound" / "00c80001.bsy");
  EXPECT_EQ(Scan().echomail, 1);
  // The same MSGID as it got the first time.
  EXPECT_EQ(ftn::SplitBody(Sent().messages[0].text).Find("MSGID")->Value(), msgid);
}

TEST_F(ScanTest, APassCutShortIsSettledSoEachMessageLeavesOnce) {
  net.store.Post("testecho", Local("All", "Once", {"only"}));
  // Cut short after the packet was written beside its place: not placed.
  PassContext context = net.Context();
  NetworkFixture::Write(net.dir() / "outbound" / "00c80001.out.tmp", "half a packet");
  net.state.pending = NetworkState::Pending{net.Outbound().string(), {{"testecho", 1}}};
  ASSERT_EQ(SettlePending(context), 0);
  EXPECT_FALSE(std::filesystem::exists(net.dir() / "outbound" / "00c80001.out.tmp"));
  EXPECT_EQ(net.state.scanned["testecho"], 0);
  EXPECT_EQ(ScanGroups(context).echomail, 1);
  EXPECT_EQ(Sent().messages.size(), 1u);

  // Cut short after the rename, before the marks: they are taken now.
  net.store.Post("testecho", Local("All", "Twice?", {"no"}));
  net.state.pending = NetworkState::Pending{net.Outbound().string(), {{"testecho", 2}}};
  ASSERT_EQ(SettlePending(context), 0);
  EXPECT_EQ(net.state.scanned["testecho"], 2);
  EXPECT_FALSE(net.state.pending);
  EXPECT_EQ(ScanGroups(context).echomail, 0);
  EXPECT_EQ(Sent().messages.size(), 1u);
}

TEST_F(ScanTest, ADamagedPacketInTheOutboundIsNeitherAddedToNorLost) {
  const std::string damaged = NetworkFixture::Packet({}).substr(0, 40);
  NetworkFixture::Write(net.Outbound(), damaged);
  net.store.Post("testecho", Local("All", "Waits", {"x"}));
  const ScanResult result = Scan();
  EXPECT_TRUE(result.failed);
  EXPECT_THAT(net.log,
              ElementsAre("Network mail not packed: 00c80001.out in the outbound is damaged"));
  EXPECT_EQ(NetworkFixture::Read(net.Outbound()), damaged);
  EXPECT_EQ(net.state.scanned["testecho"], 0);
  EXPECT_FALSE(std::filesystem::exists(net.dir() / "outbound" / "00c80001.bsy"));
}

}  // namespace
}  // namespace echo
