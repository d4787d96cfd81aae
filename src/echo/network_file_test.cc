// NETWORK.INI read through the record-list reader: the board's address, its
// uplink, the folders, the groups with a part of their own and the areas;
// and what a file the board cannot use says in NODE.LOG's words.
#include "echo/network_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/test_board.h"

namespace echo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kFull[] =
    "~ The board in the test net\r\n"
    "NETWORK_ADDRESS=2:200/100\r\n"
    "NETWORK_ORIGIN=The Test Board, Testville\r\n"
    "NETWORK_INBOUND=mail\\in\r\n"
    "NETWORK_OUTBOUND=mail\\out\r\n"
    "NETWORK_KEPT=mail\\kept\r\n"
    "NETWORK_NETMAIL=NetMail\r\n"
    "NETWORK_BAD=badmail\r\n"
    "NETWORK_BINKP_PORT=24555\r\n"
    "UPLINK_ADDRESS=2:200/1\r\n"
    "UPLINK_HOST=hub.example.org\r\n"
    "UPLINK_PORT=24556\r\n"
    "UPLINK_PASSWORD=Sesame1234\r\n"
    "ECHO_TAG=TEST.ECHO\r\n"
    "ECHO_GROUP=testecho\r\n"
    "ECHO_TAG=linux\r\n"
    "ECHO_GROUP=LinuxGroupLong\r\n"
    "END_OF_NETWORK=\r\n"
    "ECHO_TAG=AFTER.END\r\n"
    "ECHO_GROUP=after\r\n";

TEST(NetworkFile, ReadsTheBoardTheUplinkTheFoldersAndTheAreas) {
  testing_support::TestBoard t;
  t.WriteFile("NETWORK.INI", kFull);
  const NetworkFile file = ReadNetworkFile(t.board());
  EXPECT_THAT(file.problems, IsEmpty());
  ASSERT_TRUE(file.setup);
  const NetworkSetup& s = *file.setup;
  EXPECT_EQ(s.address, (ftn::Address{2, 200, 100, 0, ""}));
  EXPECT_EQ(s.origin, "The Test Board, Testville");
  EXPECT_EQ(s.inbound, "mail\\in");
  EXPECT_EQ(s.outbound, "mail\\out");
  EXPECT_EQ(s.kept, "mail\\kept");
  EXPECT_EQ(s.netmail_group, "netmail");
  EXPECT_EQ(s.bad_group, "badmail");
  EXPECT_EQ(s.binkp_port, 24555);
  EXPECT_EQ(s.uplink.address, (ftn::Address{2, 200, 1, 0, ""}));
  EXPECT_EQ(s.uplink.host, "hub.example.org");
  EXPECT_EQ(s.uplink.port, 24556);
  EXPECT_EQ(s.uplink.password, "Sesame1234");
  EXPECT_EQ(s.PacketPassword(), "Sesame12");
  ASSERT_EQ(s.areas.size(), 2u);  // nothing after END_OF_NETWORK=
  EXPECT_EQ(s.areas[0].tag, "TEST.ECHO");
  EXPECT_EQ(s.areas[0].group, "testecho");
  EXPECT_EQ(s.areas[1].group, "linuxgro");  // cut to 8 as GROUP.INI's file names are
  EXPECT_EQ(s.AreaByTag("Linux"), &s.areas[1]);
  EXPECT_EQ(s.AreaByGroup("TESTECHO"), &s.areas[0]);
  EXPECT_EQ(s.AreaByTag("NONE"), nullptr);
}

TEST(NetworkFile, NoFileNoNetworkAndNothingToSay) {
  testing_support::TestBoard t;
  const NetworkFile file = ReadNetworkFile(t.board());
  EXPECT_FALSE(file.setup);
  EXPECT_THAT(file.problems, IsEmpty());
}

TEST(NetworkFile, TheDefaultsStandWhereTheFileIsSilent) {
  testing_support::TestBoard t;
  t.WriteFile("NETWORK.INI", "NETWORK_ADDRESS=1:2/3.4\r\nUPLINK_ADDRESS=1:2/3\r\n");
  const NetworkFile file = ReadNetworkFile(t.board());
  ASSERT_TRUE(file.setup);
  EXPECT_EQ(file.setup->inbound, "inbound");
  EXPECT_EQ(file.setup->outbound, "outbound");
  EXPECT_EQ(file.setup->kept, "kept");
  EXPECT_EQ(file.setup->uplink.port, kDefaultBinkpPort);
  EXPECT_EQ(file.setup->netmail_group, "");
  EXPECT_EQ(file.setup->PacketPassword(), "");
}

TEST(NetworkFile, AFileTheBoardCannotUseSaysWhyWithoutItsPassword) {
  struct Case {
    const char* text;
    bool usable;
    std::vector<std::string> problems;
  };
  const std::vector<Case> cases = {
      {"NETWORK_ADDRESS=2:200\r\nUPLINK_ADDRESS=2:200/1\r\nUPLINK_PASSWORD=Sesame\r\n",
       false,
       {"NETWORK.INI: NETWORK_ADDRESS= 2:200 is no address ('/' must follow the net)",
        "NETWORK.INI: NETWORK_ADDRESS= is missing or wrong: no mail is tossed or packed"}},
      {"NETWORK_ADDRESS=2:200/100\r\nUPLINK_PASSWORD=Sesame\r\n",
       false,
       {"NETWORK.INI: UPLINK_ADDRESS= is missing or wrong: no mail is tossed or packed"}},
      {"NETWORK_ADDRESS=2:200/100\r\nUPLINK_ADDRESS=2:200/1\r\nUPLINK_PORT=99999\r\n"
       "ECHO_GROUP=orphan\r\nECHO_TAG=A\r\nECHO_GROUP=one\r\nECHO_TAG=a\r\nECHO_GROUP=two\r\n"
       "ECHO_TAG=B\r\nECHO_GROUP=one\r\nECHO_TAG=C\r\nECHO_GROUP=netmail\r\n"
       "NETWORK_NETMAIL=netmail\r\nNETWORK_BAD=NETMAIL\r\n",
       true,
       {"NETWORK.INI: UPLINK_PORT= 99999 is no port number",
        "NETWORK.INI: ECHO_GROUP=orphan has no area tag before it",
        "NETWORK.INI: ECHO_TAG=a comes twice: the first is kept",
        "NETWORK.INI: ECHO_GROUP=one carries two areas: the first is kept",
        "NETWORK.INI: ECHO_GROUP=netmail is the netmail or bad group: area C is not carried",
        "NETWORK.INI: NETWORK_BAD= is the netmail group: mail for unknown areas stays in its "
        "packet"}},
  };
  for (const Case& c : cases) {
    testing_support::TestBoard t;
    t.WriteFile("NETWORK.INI", c.text);
    const NetworkFile file = ReadNetworkFile(t.board());
    EXPECT_EQ(file.setup.has_value(), c.usable) << c.text;
    EXPECT_EQ(file.problems, c.problems) << c.text;
    for (const std::string& line : file.problems)
      EXPECT_EQ(line.find("Sesame"), std::string::npos) << line;
    if (file.setup) {
      EXPECT_THAT(file.setup->areas, ::testing::SizeIs(1));
      EXPECT_EQ(file.setup->bad_group, "");
    }
  }
}

}  // namespace
}  // namespace echo
