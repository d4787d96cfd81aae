// What callers see of the network: the group list says which groups a
// network carries, a tossed message shows its author's system and its
// Origin line and no kludge, and a reply to it goes back to that system.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/board.h"
#include "echo/board_store.h"
#include "echo/network_pass.h"
#include "echo/scan.h"
#include "messages/messages_menu.h"
#include "messages/reading.h"
#include "testing/network_fixture.h"
#include "testing/test_board.h"

namespace echo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::NetworkFixture;
using testing_support::TestBoard;

struct CallersViewTest : ::testing::Test {
  CallersViewTest() {
    t.WriteFile("VEKO.INI", "COM_PORT=0\r\n");
    t.WriteFile("GROUP.INI",
                "GROUP_NAME=Local talk\r\nGROUP_FILENAME=local\r\n"
                "GROUP_NAME=Test echo\r\nGROUP_FILENAME=testecho\r\n"
                "GROUP_NAME=Netmail\r\nGROUP_FILENAME=netmail\r\nEND_OF_GROUPS=\r\n");
    t.WriteFile("NETWORK.INI",
                "NETWORK_ADDRESS=2:200/100\r\nNETWORK_NETMAIL=netmail\r\nUPLINK_ADDRESS=2:200/1\r\n"
                "UPLINK_PASSWORD=Sesame\r\nECHO_TAG=TEST.ECHO\r\nECHO_GROUP=testecho\r\n");
    t.LogOnForTest();
    t.board().call.user.user_id = "ALAN0001";
    t.board().call.user.security_level = 10;
    t.board().call.user.screen_length = 99;
    t.board().call.first_name = "Alan";
    t.board().call.last_name = "Turing";
    std::filesystem::create_directories(t.dir() / "waiting");
    t.RunStep([&] {
      LoadNetwork(t.board());
      messages::OpenGroup(t.board(), "main");
    });
  }
  TestBoard t;
};

TEST_F(CallersViewTest, TheGroupListSaysWhichGroupsTheNetworkCarries) {
  t.RunStep([&] { messages::SelectGroup(t.board(), 0); });
  EXPECT_THAT(t.console().transcript(),
              HasSubstr("  1.  MAIN Group\n  2.  Local talk\n  3.  Test echo\n"
                        "      (network: echomail area TEST.ECHO)\n  4.  Netmail\n"
                        "      (network: netmail)\n"));
}

TEST_F(CallersViewTest, ATossedMessageShowsItsSystemAndOriginAndNoKludge) {
  NetworkFixture::Write(t.dir() / "inbound" / "00000001.pkt",
                        NetworkFixture::Packet({NetworkFixture::Echo(
                            "TEST.ECHO", "2:300/7 00000001", {"Greetings from afar."})}));
  t.RunStep([&] { RunNetworkPass(t.board()); });
  t.board().messages.group = "testecho";
  std::int32_t number = 1;
  bool nonstop = false;
  t.RunStep([&] {
    messages::OpenGroup(t.board(), "testecho");
    messages::ShowMessage(t.board(), number, true, nonstop);
  });
  const std::string shown = t.console().transcript();
  EXPECT_THAT(
      shown,
      HasSubstr("  To:  All\nFrom:  Far Writer@2:300/7\n  Re:  From afar\n"
                "Date:  January 2, 2027 (Saturday, 9:15 a.m.)\n\n"
                "Greetings from afar.\n--- Far Tosser\n * Origin: Far Away BBS (2:300/7)\n"));
  EXPECT_THAT(shown, Not(HasSubstr("MSGID")));
  EXPECT_THAT(shown, Not(HasSubstr("SEEN-BY")));
}

TEST_F(CallersViewTest, AReplyToNetmailGoesBackToItsSystem) {
  // Netmail from 2:300/7 to Alan, and his reply as READ's Reply presets it.
  BaseMessage mail;
  mail.from_name = "Far Writer@2:300/7";
  mail.to_name = "Alan Turing";
  mail.to_id = "ALAN0001";
  mail.is_private = true;
  mail.subject = "Hello";
  mail.lines = {"Hi Alan"};
  t.RunStep([&] {
    BoardStore store(t.board());
    const std::int32_t n = store.Append("netmail", mail);
    store.SaveIdentity("netmail", {n, true, "2:300/7 0000000a", "", "2:300/7"});
    BaseMessage reply;
    reply.from_id = "ALAN0001";
    reply.from_name = "Alan Turing";
    reply.to_name = mail.from_name;  // READ's Reply takes the FromName
    reply.is_private = true;
    reply.subject = mail.subject;
    reply.reply_to = n;
    reply.lines = {"Hello back"};
    store.Append("netmail", reply);
  });
  t.WriteFile("network.dat", "SCANNED netmail 1\r\nSCANNED testecho 0\r\n");
  PassSummary summary;
  t.RunStep([&] { summary = RunNetworkPass(t.board()); });
  EXPECT_EQ(summary.scan.netmail, 1);
  const ftn::ReadResult sent =
      ftn::ReadPacket(NetworkFixture::Read(t.dir() / "outbound" / "00c80001.out"));
  ASSERT_EQ(sent.messages.size(), 1u);
  EXPECT_EQ(sent.messages[0].to, "Far Writer");
  const ftn::MessageBody body = ftn::SplitBody(sent.messages[0].text);
  EXPECT_EQ(body.Find("INTL")->Value(), "2:300/7 2:200/100");
  EXPECT_EQ(body.Find("REPLY")->Value(), "2:300/7 0000000a");
}

}  // namespace
}  // namespace echo
