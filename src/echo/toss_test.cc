// The tosser over a fake message base and a real inbound: echomail into its
// group as callers will see it, netmail as private mail with its notice,
// nothing twice, strangers refused, and a table of damaged and hostile
// packets that lose nothing stored and are kept aside with a line why.
#include "echo/toss.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "echo/mail_text.h"
#include "ftn/msgid.h"
#include "ftn/netmail.h"
#include "testing/network_fixture.h"
#include "testing/zip_builder.h"

namespace echo {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing_support::kBoardAddress;
using testing_support::kUplinkAddress;
using testing_support::NetworkFixture;

ftn::PackedMessage Netmail(const std::string& to, const ftn::Address& to_address,
                           const std::string& msgid, std::vector<std::string> lines) {
  const ftn::Address far{2, 300, 7, 0, ""};
  ftn::MessageBody body;
  body.kludges = ftn::NetmailKludges(far, to_address);
  if (!msgid.empty()) body.kludges.push_back(ftn::Kludge::Make("MSGID", msgid));
  body.kludges.push_back(ftn::Kludge::Make("CHRS", "LATIN-1 2"));
  body.lines = std::move(lines);
  ftn::PackedMessage m;
  ftn::SetNetmailHeader(m, far, to_address);
  m.attributes = ftn::kAttributePrivate;
  m.date_time = "02 Jan 27  08:00:01";
  m.from = "Far Writer";
  m.to = to;
  m.subject = "Hello";
  m.text = ftn::ComposeBody(body);
  return m;
}

class TossTest : public ::testing::Test {
 protected:
  TossResult Toss() {
    PassContext context = net.Context();
    return TossInbound(context);
  }
  void Arrive(const std::string& name, const std::string& bytes) {
    NetworkFixture::Write(net.paths.inbound / name, bytes);
  }
  const std::vector<BaseMessage>& Group(const std::string& name) {
    return net.store.messages(name);
  }

  NetworkFixture net;
};

TEST_F(TossTest, EchomailJoinsItsGroupWithAuthorDateReplyLinkAndText) {
  // A message of this board the far one answers.
  BaseMessage own;
  own.from_id = "ALAN0001";
  own.from_name = "Alan Turing";
  own.lines = {"Anyone there?"};
  const std::int32_t asked = net.store.Post("testecho", own);
  net.store.group("testecho").identities[asked] =
      Identity{asked, false, "2:200/100 00000001", "", ""};
  net.store.users = {{"ALAN0001", "Alan Turing"}};

  ftn::PackedMessage answer = NetworkFixture::Echo(
      "test.echo", "2:300/7 0000aaaa",
      {"Yes, here.", "\x8dSoft and " + std::string(100, 'x'), "\tTabbed"}, "2:200/100 00000001");
  answer.to = "alan turing";
  ftn::PackedMessage follow = NetworkFixture::Echo("LINUX", "2:300/7 0000bbbb", {"On Linux"});
  ftn::PackedMessage follow_up =
      NetworkFixture::Echo("LINUX", "2:300/7 0000cccc", {"Re"}, "2:300/7 0000bbbb");
  Arrive("0000abcd.pkt", NetworkFixture::Packet({answer, follow, follow_up}));

  const TossResult result = Toss();
  EXPECT_EQ(result.packets, 1);
  EXPECT_EQ(result.messages, 3);
  EXPECT_FALSE(result.failed);
  EXPECT_THAT(net.log, ElementsAre("Tossed 0000abcd.pkt: 3 message(s), 0 duplicate(s)"));
  EXPECT_THAT(net.Files(net.paths.inbound), IsEmpty());
  EXPECT_GT(net.store.syncs, 0);

  ASSERT_EQ(Group("testecho").size(), 2u);
  const BaseMessage& m = Group("testecho")[1];
  EXPECT_EQ(m.from_name, "Far Writer@2:300/7");
  EXPECT_EQ(m.from_id, kNoUser);
  EXPECT_EQ(m.to_name, "Alan Turing");  // a local user of that name gets it as his
  EXPECT_EQ(m.to_id, "ALAN0001");
  EXPECT_FALSE(m.is_private);
  EXPECT_EQ(m.subject, "From afar");
  EXPECT_EQ(m.post_date, "01-02-2027");
  EXPECT_EQ(m.post_time, "09:15:00");
  EXPECT_EQ(m.reply_to, asked);
  EXPECT_EQ(Group("testecho")[0].replies, 1);
  EXPECT_THAT(m.lines,
              ElementsAre("Yes, here.", "Soft and", std::string(78, 'x'), std::string(22, 'x'),
                          "        Tabbed", "--- Far Tosser", " * Origin: Far Away BBS (2:300/7)"));
  const Identity identity = net.store.group("testecho").identities[m.number];
  EXPECT_TRUE(identity.from_network);
  EXPECT_EQ(identity.msgid, "2:300/7 0000aaaa");
  EXPECT_EQ(identity.reply, "2:200/100 00000001");
  EXPECT_EQ(identity.origin, "2:300/7");

  ASSERT_EQ(Group("linux").size(), 2u);
  EXPECT_EQ(Group("linux")[1].reply_to, Group("linux")[0].number);
  EXPECT_EQ(Group("linux")[0].replies, 1);
  EXPECT_EQ(Group("linux")[0].to_id, kNoUser);
}

TEST_F(TossTest, TheSameMessageIsNeverTossedTwice) {
  const ftn::PackedMessage first = NetworkFixture::Echo("TEST.ECHO", "2:300/7 0000aaaa", {"Once"});
  const std::string packet = NetworkFixture::Packet({first});
  Arrive("0000abcd.pkt", packet);
  EXPECT_EQ(Toss().messages, 1);

  // Sent again; the same by another road (another PATH and SEEN-BY); one
  // without a MSGID twice; and this board's own message come back round.
  ftn::PackedMessage looped = NetworkFixture::Echo("TEST.ECHO", "2:300/7 0000aaaa", {"Once"});
  ftn::MessageBody body = ftn::SplitBody(looped.text);
  body.path = {{300, 7}, {400, 1}, {200, 1}};
  body.seen_by = {{200, 1}, {300, 7}, {400, 1}};
  looped.text = ftn::ComposeBody(body);
  const ftn::PackedMessage plain = NetworkFixture::Echo("TEST.ECHO", "", {"No MSGID"});
  const ftn::PackedMessage mine = NetworkFixture::Echo("TEST.ECHO", "2:200/100 00000009", {"Mine"});
  Arrive("0000abcd.pkt", packet);
  Arrive("0000abce.pkt", NetworkFixture::Packet({looped, plain, plain, mine}));
  const TossResult again = Toss();
  EXPECT_EQ(again.messages, 1);
  EXPECT_EQ(again.duplicates, 4);
  EXPECT_EQ(again.packets, 2);
  ASSERT_EQ(Group("testecho").size(), 2u);
  EXPECT_THAT(Group("testecho")[1].lines, Contains("No MSGID"));

  // The history outlives the run.
  DupeFile reloaded(net.dir() / "network.dup");
  reloaded.Load();
  EXPECT_TRUE(reloaded.Contains(ftn::DupeKey("TEST.ECHO", "2:300/7 0000aaaa")));
}

TEST_F(TossTest, AMessageAlreadyInItsGroupIsKnownAfterAPassCutShort) {
  // Written, but the pass ended before its duplicate record was.
  BaseMessage stored;
  stored.lines = {"x"};
  const std::int32_t n = net.store.Post("testecho", stored);
  net.store.group("testecho").identities[n] = Identity{
      n, true, "2:300/7 0000aaaa", "", "2:300/7", ftn::DupeKey("TEST.ECHO", "2:300/7 0000aaaa")};
  // Written without its identity: known by its fields after a toss cut short.
  const ftn::PackedMessage plain = NetworkFixture::Echo("TEST.ECHO", "", {"Plain"});
  PassContext first = net.Context();
  TossResult ignored;
  const std::string first_packet = NetworkFixture::Packet({plain});
  ftn::MemorySource source(first_packet);
  TossPacket(first, source, "first.pkt", ignored);
  net.store.group("testecho").identities.erase(2);
  net.state.tossing = "0000abcd.pkt";
  Arrive("0000abcd.pkt",
         NetworkFixture::Packet(
             {NetworkFixture::Echo("TEST.ECHO", "2:300/7 0000aaaa", {"x"}), plain}));
  *net.dupes = DupeFile(net.dir() / "none");  // the history never got them
  const TossResult result = Toss();
  EXPECT_EQ(result.duplicates, 1);
  EXPECT_EQ(result.messages, 1);
  EXPECT_EQ(Group("testecho").size(), 2u);
  EXPECT_TRUE(net.store.group("testecho").identities.count(2));
  EXPECT_EQ(net.state.tossing, "");
  EXPECT_THAT(net.log, Contains("The toss of 0000abcd.pkt was cut short: it is finished now"));
}

TEST_F(TossTest, EchomailOfAnAreaNotCarriedIsKeptInTheBadGroup) {
  Arrive("0000abcd.pkt",
         NetworkFixture::Packet({NetworkFixture::Echo("OTHER.AREA", "2:300/7 1", {"Lost?"}),
                                 NetworkFixture::Echo("TEST.ECHO", "2:300/7 2", {"Fine"})}));
  const TossResult result = Toss();
  EXPECT_EQ(result.bad, 1);
  EXPECT_EQ(result.messages, 1);
  ASSERT_EQ(Group("badmail").size(), 1u);
  EXPECT_THAT(Group("badmail")[0].lines,
              ElementsAre("[Area OTHER.AREA is not carried here]", "Lost?", "--- Far Tosser",
                          " * Origin: Far Away BBS (2:300/7)"));

  // With no bad group the packet is kept whole, what it could store stored.
  net.setup.bad_group.clear();
  Arrive("0000abce.pkt",
         NetworkFixture::Packet({NetworkFixture::Echo("OTHER.AREA", "2:300/7 3", {"Kept"}),
                                 NetworkFixture::Echo("TEST.ECHO", "2:300/7 4", {"Also fine"})}));
  net.log.clear();
  const TossResult kept = Toss();
  EXPECT_EQ(kept.kept, 1);
  EXPECT_EQ(Group("testecho").size(), 2u);
  EXPECT_THAT(net.Files(net.paths.kept), ElementsAre("0000abce.pkt"));
  EXPECT_THAT(net.log, Contains("Echomail for area OTHER.AREA: no group, kept in its packet"));
}

TEST_F(TossTest, NetmailToALocalUserIsHisPrivateMailWithItsNotice) {
  net.store.users = {{"BOBB0002", "Bob Brown"}};
  const ftn::Address far{2, 300, 7, 0, ""};
  Arrive(
      "0000abcd.pkt",
      NetworkFixture::Packet(
          {Netmail("bob brown", kBoardAddress, "2:300/7 00000010", {"Caf\xe9 at noon?"}),
           Netmail("Nobody Here", kBoardAddress, "2:300/7 00000011", {"?"}),
           Netmail("Someone", ftn::Address{2, 400, 1, 0, ""}, "2:300/7 00000012", {"Transit"})}));
  const TossResult result = Toss();
  EXPECT_EQ(result.messages, 1);
  EXPECT_EQ(result.bad, 2);
  ASSERT_EQ(Group("netmail").size(), 2u);
  const BaseMessage& mail = Group("netmail")[0];
  EXPECT_TRUE(mail.is_private);
  EXPECT_EQ(mail.to_id, "BOBB0002");
  EXPECT_EQ(mail.to_name, "Bob Brown");
  EXPECT_EQ(mail.from_name, "Far Writer@2:300/7");
  EXPECT_THAT(mail.lines, ElementsAre("Caf\x82 at noon?"));  // LATIN-1 brought to CP437
  ASSERT_EQ(net.store.notices.size(), 1u);
  EXPECT_EQ(net.store.notices[0].group, "netmail");
  EXPECT_EQ(net.store.notices[0].message.number, mail.number);
  // Nobody of that name: private mail the SysOp sees, and no notice.
  const BaseMessage& stray = Group("netmail")[1];
  EXPECT_TRUE(stray.is_private);
  EXPECT_EQ(stray.to_id, kNoUser);
  EXPECT_EQ(stray.lines.front(), "[Netmail for Nobody Here, who has no account here]");
  ASSERT_EQ(Group("badmail").size(), 1u);
  EXPECT_EQ(Group("badmail")[0].lines.front(), "[Netmail for 2:400/1, not this board]");
  EXPECT_TRUE(Group("badmail")[0].is_private);
}

TEST_F(TossTest, APacketNotFromTheUplinkOrNotWithItsPasswordIsRefused) {
  const std::vector<ftn::PackedMessage> one = {
      NetworkFixture::Echo("TEST.ECHO", "2:300/7 1", {"x"})};
  ftn::PacketHeader misaddressed;
  misaddressed.origin = kUplinkAddress;
  misaddressed.destination = ftn::Address{2, 200, 101, 0, ""};
  misaddressed.password = "Sesame";
  Arrive("00000001.pkt", NetworkFixture::Packet(one, ftn::Address{2, 300, 7, 0, ""}));
  Arrive("00000002.pkt", NetworkFixture::Packet(one, kUplinkAddress, "Sesam"));
  Arrive("00000003.pkt", NetworkFixture::Packet(one, kUplinkAddress, ""));
  Arrive("00000004.pkt", ftn::EncodePacketHeader(misaddressed) + "\0\0");
  Arrive("00000005.pkt", NetworkFixture::Packet(one, kUplinkAddress, "SESAME"));  // case-blind
  const TossResult result = Toss();
  EXPECT_EQ(result.kept, 4);
  EXPECT_EQ(result.packets, 1);
  EXPECT_EQ(Group("testecho").size(), 1u);
  EXPECT_THAT(net.Files(net.paths.kept),
              ElementsAre("00000001.pkt", "00000002.pkt", "00000003.pkt", "00000004.pkt"));
  EXPECT_THAT(net.log, Contains("Packet 00000001.pkt refused: from 2:300/7 to 2:200/100"));
  EXPECT_THAT(net.log, Contains("Packet 00000002.pkt refused: its password is not the uplink's"));
  EXPECT_THAT(net.log, Contains("Packet 00000004.pkt refused: from 2:200/1 to 2:200/101"));
  for (const std::string& line : net.log) EXPECT_THAT(line, ::testing::Not(HasSubstr("esam")));
  EXPECT_TRUE(SamePacketPassword("abc", "ABC"));
  EXPECT_FALSE(SamePacketPassword("abc", "abcd"));
  EXPECT_TRUE(SamePacketPassword("12345678", "12345678xyz"));  // a packet holds eight
}

// Damaged and hostile packets: what is sound is tossed, nothing stored
// before is lost, the file is kept aside with a line that says why.
TEST_F(TossTest, DamagedAndHostilePacketsLoseNothingAndAreKeptAside) {
  BaseMessage before;
  before.from_id = "ALAN0001";
  before.lines = {"Stored before"};
  net.store.Post("testecho", before);
  const ftn::PackedMessage sound = NetworkFixture::Echo("TEST.ECHO", "2:300/7 00000100", {"Sound"});
  const std::string whole = NetworkFixture::Packet(
      {sound, NetworkFixture::Echo("TEST.ECHO", "2:300/7 00000101", {"Second"})});
  ftn::PackedMessage controls =
      NetworkFixture::Echo("TEST.ECHO", "2:300/7 00000102", {"\x03", "\x1b[2Jcleared", "bell\x07"});
  ftn::PackedMessage long_names = NetworkFixture::Echo("TEST.ECHO", "2:300/7 00000103", {"x"});
  long_names.subject = std::string(71, 's');
  struct Case {
    std::string name, bytes;
    int tossed;       // messages stored from it
    bool kept;        // kept aside (else deleted)
    std::string log;  // a line NODE.LOG gets
  };
  const std::vector<Case> cases = {
      {"00000010.pkt", whole.substr(0, whole.size() - 30), 1, true,
       "Packet 00000010.pkt kept aside: "},
      {"00000011.pkt", whole.substr(0, 20), 0, true, "Packet 00000011.pkt kept aside: "},
      {"00000012.pkt", "", 0, true, "Packet 00000012.pkt kept aside: "},
      {"00000013.pkt", std::string(58, '\xff') + "garbage", 0, true, "Packet 00000013.pkt "},
      {"00000014.pkt", whole.substr(0, whole.size() - 2), 0, true,
       "Packet 00000014.pkt kept aside: "},
      {"00000015.pkt", NetworkFixture::Packet({controls, long_names}), 2, false,
       "Tossed 00000015.pkt: 2"},
      {"..hidden.pkt", whole, 0, false, ""},  // not a name binkd leaves: left alone
  };
  for (const Case& c : cases) Arrive(c.name, c.bytes);
  const TossResult result = Toss();
  for (const Case& c : cases) {
    if (c.kept) {
      EXPECT_THAT(net.Files(net.paths.kept), Contains(c.name)) << c.name;
    } else if (!c.log.empty()) {
      EXPECT_FALSE(std::filesystem::exists(net.paths.inbound / c.name)) << c.name;
    }
    if (!c.log.empty()) {
      bool found = false;
      for (const std::string& line : net.log) found = found || line.rfind(c.log, 0) == 0;
      EXPECT_TRUE(found) << c.log << "\n" << ::testing::PrintToString(net.log);
    }
  }
  EXPECT_TRUE(std::filesystem::exists(net.paths.inbound / "..hidden.pkt"));
  // Stored before; the sound messages once each (from the cut copies too);
  // the two odd ones.
  const auto& group = Group("testecho");
  ASSERT_EQ(group.size(), 5u) << ::testing::PrintToString(net.log);
  EXPECT_EQ(group[0].lines, std::vector<std::string>{"Stored before"});
  EXPECT_EQ(group[1].lines.front(), "Sound");
  EXPECT_EQ(group[2].lines.front(), "Second");  // whole before the missing terminator
  EXPECT_EQ(group[3].lines[0], ".");            // a byte 3 alone would end the text
  EXPECT_EQ(group[3].lines[1], ".[2Jcleared");
  EXPECT_EQ(group[3].lines[2], "bell.");
  EXPECT_EQ(group[4].subject, std::string(50, 's'));
  EXPECT_EQ(result.kept, 5);
}

TEST_F(TossTest, AHundredMegabytesOfTextCostSixtyFourKilobytes) {
  ftn::PackedMessage huge = NetworkFixture::Echo("TEST.ECHO", "2:300/7 00000200", {"start"});
  const std::string packet = NetworkFixture::Packet({huge});
  const std::size_t text_end = packet.size() - 3;  // its NUL, then the terminator
  {
    std::ofstream out(net.paths.inbound / "00000020.pkt", std::ios::binary);
    out << packet.substr(0, text_end);
    const std::string line = std::string(79, 'y') + "\r";
    for (int i = 0; i < (100 << 20) / 80; ++i) out << line;
    out << packet.substr(text_end);
  }
  const TossResult result = Toss();
  EXPECT_EQ(result.messages, 1);
  ASSERT_EQ(Group("testecho").size(), 1u);
  const std::vector<std::string>& lines = Group("testecho")[0].lines;
  EXPECT_LE(lines.size(), kMaxTossedLines);
  EXPECT_EQ(lines.front(), "start");
  EXPECT_THAT(lines.back(), HasSubstr("[Cut short here: the message was 104857"));
  EXPECT_THAT(net.Files(net.paths.inbound), IsEmpty());
}

TEST_F(TossTest, AnErrorOfTheMessageBaseLeavesThePacketForTheNextPass) {
  Arrive("0000abcd.pkt",
         NetworkFixture::Packet({NetworkFixture::Echo("LINUX", "2:300/7 1", {"first"}),
                                 NetworkFixture::Echo("TEST.ECHO", "2:300/7 2", {"second"})}));
  net.store.group("testecho").failing = true;
  const TossResult failed = Toss();
  EXPECT_TRUE(failed.failed);
  EXPECT_THAT(net.log, Contains("0000abcd.pkt left in the inbound: error 61"));
  EXPECT_THAT(net.Files(net.paths.inbound), ElementsAre("0000abcd.pkt"));
  EXPECT_EQ(Group("linux").size(), 1u);
  net.store.group("testecho").failing = false;
  const TossResult next = Toss();
  EXPECT_EQ(next.messages, 1);
  EXPECT_EQ(next.duplicates, 1);
  EXPECT_EQ(Group("linux").size(), 1u);
  EXPECT_EQ(Group("testecho").size(), 1u);
}

TEST_F(TossTest, ABundleIsTossedPacketByPacket) {
  using testing_support::Stored;
  const std::string a =
      NetworkFixture::Packet({NetworkFixture::Echo("TEST.ECHO", "2:300/7 1", {"a"})});
  const std::string b = NetworkFixture::Packet({NetworkFixture::Echo("LINUX", "2:300/7 2", {"b"})});
  Arrive("00c80001.mo0",
         testing_support::ZipArchive({Stored("0000000a.pkt", a), Stored("0000000b.PKT", b)}));
  // A bundle with one sound packet and one hostile entry: the sound one
  // tossed, the bundle kept whole.
  const std::string c =
      NetworkFixture::Packet({NetworkFixture::Echo("TEST.ECHO", "2:300/7 3", {"c"})});
  Arrive("00c80001.tu1",
         testing_support::ZipArchive({Stored("0000000c.pkt", c), Stored("../../evil.pkt", a)}));
  Arrive("00c80001.we2", "not a zip at all");
  const TossResult result = Toss();
  EXPECT_EQ(result.messages, 3);
  EXPECT_EQ(result.packets, 1);
  EXPECT_EQ(result.kept, 2);
  EXPECT_THAT(net.Files(net.paths.kept), ElementsAre("00c80001.tu1", "00c80001.we2"));
  EXPECT_THAT(net.log, Contains("Bundle entry 00c80001.tu1/../../evil.pkt is no sound packet"));
  EXPECT_THAT(net.log, Contains("Bundle 00c80001.we2 is no zip archive"));
  EXPECT_FALSE(std::filesystem::exists(net.dir() / "evil.pkt"));
}

}  // namespace
}  // namespace echo
