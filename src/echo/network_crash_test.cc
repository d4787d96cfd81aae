// A network pass killed at every step of its file work in turn, then a pass
// run whole: each message written here leaves exactly once, each message of
// the packet is in its group exactly once with its reply link, the netmail
// notice is there, and nothing is left half done (a packet beside its
// place, a busy flag, a packet in the inbound).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "echo/board_store.h"
#include "echo/network_pass.h"
#include "ftn/netmail.h"
#include "testing/kill_points.h"
#include "testing/network_fixture.h"
#include "testing/test_board.h"
#include "users/user_log_fixture.h"

namespace echo {
namespace {

using ::testing::UnorderedElementsAre;
using testing_support::NetworkFixture;
using testing_support::TestBoard;

constexpr char kNetworkIni[] =
    "NETWORK_ADDRESS=2:200/100\r\nNETWORK_NETMAIL=netmail\r\nNETWORK_BAD=badmail\r\n"
    "UPLINK_ADDRESS=2:200/1\r\nUPLINK_PASSWORD=Sesame\r\n"
    "ECHO_TAG=TEST.ECHO\r\nECHO_GROUP=testecho\r\n";

void Prepare(TestBoard& t) {
  t.WriteFile("VEKO.INI", "COM_PORT=0\r\n");
  t.WriteFile("NETWORK.INI", kNetworkIni);
  t.WriteFile("network.dat", "SCANNED testecho 0\r\nSCANNED netmail 0\r\n");
  t.WriteFile("user.log",
              users::fixture::Bytes({users::fixture::User("Bob", "Brown", "pw", 0, "BOBB0002")}));
  std::filesystem::create_directories(t.dir() / "waiting");
  t.RunStep([&] {
    BoardStore store(t.board());
    for (const char* subject : {"Post 1", "Post 2", "Post 3"}) {
      BaseMessage post;
      post.from_id = "ALAN0001";
      post.from_name = "Alan Turing";
      post.to_name = "All";
      post.subject = subject;
      post.lines = {subject};
      store.Append("testecho", post);
    }
  });
  ftn::PackedMessage a = NetworkFixture::Echo("TEST.ECHO", "2:300/7 0000000a", {"A"});
  a.subject = "A";
  ftn::PackedMessage b = NetworkFixture::Echo("TEST.ECHO", "", {"B, without a MSGID"});
  b.subject = "B";
  ftn::PackedMessage c =
      NetworkFixture::Echo("TEST.ECHO", "2:300/7 0000000c", {"C"}, "2:300/7 0000000a");
  c.subject = "C";
  ftn::MessageBody body;
  body.kludges = ftn::NetmailKludges({2, 300, 7, 0, ""}, testing_support::kBoardAddress);
  body.kludges.push_back(ftn::Kludge::Make("MSGID", "2:300/7 0000000d"));
  body.lines = {"For Bob"};
  ftn::PackedMessage mail;
  ftn::SetNetmailHeader(mail, {2, 300, 7, 0, ""}, testing_support::kBoardAddress);
  mail.date_time = "02 Jan 27  08:00:00";
  mail.from = "Far Writer";
  mail.to = "Bob Brown";
  mail.subject = "D";
  mail.text = ftn::ComposeBody(body);
  NetworkFixture::Write(t.dir() / "inbound" / "00000001.pkt",
                        NetworkFixture::Packet({a, b, c, mail}));
}

TEST(NetworkCrashTest, KilledAtAnyStepEachMessageMovesExactlyOnce) {
  int kill_at = 1;
  for (;; ++kill_at) {
    TestBoard t;
    Prepare(t);
    if (!testing_support::RunKilledAt(kill_at, &SetNetworkStepHook,
                                      [&t] { RunNetworkPass(t.board()); })) {
      break;
    }
    SCOPED_TRACE("killed at step " + std::to_string(kill_at));
    PassSummary summary;
    t.RunStep([&] { summary = RunNetworkPass(t.board()); });
    ASSERT_TRUE(summary.ran);

    const ftn::ReadResult sent =
        ftn::ReadPacket(NetworkFixture::Read(t.dir() / "outbound" / "00c80001.out"));
    EXPECT_EQ(sent.error, "");
    std::vector<std::string> subjects;
    for (const ftn::PackedMessage& m : sent.messages) subjects.push_back(m.subject);
    EXPECT_THAT(subjects, UnorderedElementsAre("Post 1", "Post 2", "Post 3"));

    std::vector<std::string> tossed;
    std::int32_t a = 0, c_reply_to = -1;
    t.RunStep([&] {
      BoardStore store(t.board());
      const MailStore::Span span = store.GroupSpan("testecho");
      for (std::int32_t n = span.lowest; n <= span.highest; ++n) {
        const BaseMessage m = *store.Read("testecho", n, false);
        if (m.from_id != kNoUser) continue;
        tossed.push_back(m.subject);
        if (m.subject == "A") a = n;
        if (m.subject == "C") c_reply_to = m.reply_to;
      }
      EXPECT_EQ(store.GroupSpan("netmail").highest, 1);
      EXPECT_EQ(store.Read("testecho", a, false)->replies, 1);
    });
    EXPECT_THAT(tossed, UnorderedElementsAre("A", "B", "C"));
    EXPECT_EQ(c_reply_to, a);
    EXPECT_NE(t.ReadFile("waiting/BOBB0002.wtg"), "");
    EXPECT_THAT(NetworkFixture().Files(t.dir() / "inbound"), ::testing::IsEmpty());
    for (const std::string& name : NetworkFixture().Files(t.dir() / "outbound")) {
      EXPECT_EQ(name, "00c80001.out");
    }
  }
  EXPECT_GT(kill_at, 15);
}

}  // namespace
}  // namespace echo
