// When the network work runs: at READY at once and again a while later,
// never while another pass or the daily run holds its lock; the daily
// clean-up; and what the SysOp's pass now says.
#include "echo/network_pass.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "echo/board_store.h"
#include "platform/file_lock.h"
#include "testing/network_fixture.h"
#include "testing/test_board.h"

namespace echo {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using testing_support::NetworkFixture;
using testing_support::TestBoard;

constexpr char kNetworkIni[] =
    "NETWORK_ADDRESS=2:200/100\r\n"
    "NETWORK_ORIGIN=The Test Board\r\n"
    "NETWORK_NETMAIL=netmail\r\n"
    "NETWORK_BAD=badmail\r\n"
    "UPLINK_ADDRESS=2:200/1\r\n"
    "UPLINK_PASSWORD=Sesame\r\n"
    "ECHO_TAG=TEST.ECHO\r\n"
    "ECHO_GROUP=testecho\r\n"
    "END_OF_NETWORK=\r\n";

struct NetworkPassTest : ::testing::Test {
  NetworkPassTest() {
    t.WriteFile("VEKO.INI", "COM_PORT=0\r\n");
    t.WriteFile("NETWORK.INI", kNetworkIni);
    t.WriteFile("network.dat", "SCANNED testecho 0\r\n");
    std::filesystem::create_directories(t.dir() / "inbound");
  }
  void Arrive(const std::string& name, const std::string& msgid) {
    NetworkFixture::Write(
        t.dir() / "inbound" / name,
        NetworkFixture::Packet({NetworkFixture::Echo("TEST.ECHO", msgid, {msgid})}));
  }
  // The messages of the group as the store reads them.
  std::vector<std::string> Subjects(const std::string& group) {
    std::vector<std::string> subjects;
    t.RunStep([&] {
      BoardStore store(t.board());
      const MailStore::Span span = store.GroupSpan(group);
      for (std::int32_t n = span.lowest; n >= 1 && n <= span.highest; ++n) {
        subjects.push_back(store.Read(group, n, true)->lines.front());
      }
    });
    return subjects;
  }
  TestBoard t;
};

TEST_F(NetworkPassTest, AtReadyTheMailMovesAtOnceAndAgainAWhileLater) {
  Arrive("00000001.pkt", "2:300/7 00000001");
  t.RunStep([&] {
    BaseMessage post;
    post.from_id = "ALAN0001";
    post.from_name = "Alan Turing";
    post.to_name = "All";
    post.subject = "From the last call";
    post.lines = {"Posted before READY"};
    BoardStore(t.board()).Append("testecho", post);
  });
  bool first_seen = false;
  t.dialogue()
      .Expect("Local (CR), Quit (ESC)")
      .Do([&] {
        first_seen = !std::filesystem::exists(t.dir() / "inbound" / "00000001.pkt") &&
                     std::filesystem::exists(t.dir() / "outbound" / "00c80001.out");
        Arrive("00000002.pkt", "2:300/7 00000002");
      })
      .Wait(2 * kIdlePassSeconds)
      .Type("q\r");
  EXPECT_EQ(t.Run(), 1);
  EXPECT_TRUE(first_seen);
  EXPECT_FALSE(std::filesystem::exists(t.dir() / "inbound" / "00000002.pkt"));
  EXPECT_EQ(
      Subjects("testecho"),
      (std::vector<std::string>{"Posted before READY", "2:300/7 00000001", "2:300/7 00000002"}));
  EXPECT_THAT(t.NodeLog(), Contains("Tossed 00000001.pkt: 1 message(s), 0 duplicate(s)"));
  EXPECT_THAT(t.NodeLog(), Contains("Packed 1 echomail, 0 netmail message(s) for 2:200/1"));
  const ftn::ReadResult sent =
      ftn::ReadPacket(NetworkFixture::Read(t.dir() / "outbound" / "00c80001.out"));
  ASSERT_EQ(sent.messages.size(), 1u);
  EXPECT_EQ(sent.messages[0].subject, "From the last call");
  // The board knows its network groups for the To: prompt and the list.
  EXPECT_EQ(*t.board().messages.network.TagOf("TESTECHO"), "TEST.ECHO");
  EXPECT_TRUE(t.board().messages.network.IsNetmail("netmail"));
}

TEST_F(NetworkPassTest, NoPassWhileAnotherOrTheDailyRunHoldsItsLock) {
  Arrive("00000001.pkt", "2:300/7 00000001");
  for (const char* file : {kNetworkLockFile, core::kBoardLockFile}) {
    platform::BoardLock other;
    ASSERT_EQ(other.Open(t.dir() / file), 0);
    ASSERT_EQ(other.TryExclusive(), 0);
    PassSummary summary;
    t.RunStep([&] { summary = RunNetworkPass(t.board()); });
    EXPECT_FALSE(summary.ran) << file;
    EXPECT_TRUE(std::filesystem::exists(t.dir() / "inbound" / "00000001.pkt")) << file;
  }
  // Lines in calls hold the board-wide lock shared: a pass goes on beside them.
  platform::BoardLock line;
  ASSERT_EQ(line.Open(t.dir() / core::kBoardLockFile), 0);
  ASSERT_EQ(line.TryShared(), 0);
  PassSummary summary;
  t.RunStep([&] { summary = RunNetworkPass(t.board()); });
  EXPECT_TRUE(summary.ran);
  EXPECT_EQ(summary.toss.messages, 1);
  EXPECT_EQ(SummaryText(summary),
            "Tossed 1 message(s), 0 to the bad group, 0 duplicate(s), 0 packet(s) kept aside; "
            "packed 0 echomail, 0 netmail");
}

TEST_F(NetworkPassTest, TheDailyRunCleansUpWhatScrollingLeft) {
  Arrive("00000001.pkt", "2:300/7 00000001");
  Arrive("00000002.pkt", "2:300/7 00000002");
  t.RunStep([&] { RunNetworkPass(t.board()); });
  EXPECT_EQ(NetworkFixture::Read(t.dir() / "testecho.ftn").size(), 2u * kIdentitySize);
  // As if the first message had scrolled away.
  const std::string hdr = NetworkFixture::Read(t.dir() / "testecho.hdr");
  NetworkFixture::Write(t.dir() / "testecho.hdr", hdr.substr(247));
  NetworkFixture::Write(t.dir() / "network.dup",
                        NetworkFixture::Read(t.dir() / "network.dup") + "torn");
  t.RunStep([&] { DailyNetworkWork(t.board()); });
  EXPECT_EQ(NetworkFixture::Read(t.dir() / "testecho.ftn").size(), 1u * kIdentitySize);
  EXPECT_EQ(NetworkFixture::Read(t.dir() / "network.dup").size(), 16u);
}

TEST_F(NetworkPassTest, NoNetworkNoPassAndAWrongFileSaysSoAtStartUp) {
  std::filesystem::remove(t.dir() / "NETWORK.INI");
  PassSummary summary;
  t.RunStep([&] { summary = RunNetworkPass(t.board()); });
  EXPECT_FALSE(summary.ran);
  EXPECT_THAT(SummaryText(summary), HasSubstr("No network pass"));
  t.WriteFile("NETWORK.INI", "NETWORK_ADDRESS=2:200/100\r\nUPLINK_PASSWORD=Sesame\r\n");
  t.RunStep([&] { LoadNetwork(t.board()); });
  EXPECT_THAT(
      t.NodeLog(),
      Contains("NETWORK.INI: UPLINK_ADDRESS= is missing or wrong: no mail is tossed or packed"));
  EXPECT_TRUE(t.board().messages.network.echo.empty());
}

}  // namespace
}  // namespace echo
