// Two boards, each with its own binkd on loopback: board A (2:200/100) and
// its uplink board B (2:200/1), both the real veko binary with callers over
// TCP. A caller on A posts in the echo group and sends netmail to a user of
// B; after one binkd session B's caller has the netmail waiting at log-on
// and reads the echo message with its author, system, subject, date, text
// and Origin line, and replies (packed by the SysOp's veko --network); after
// the next session A's caller finds the reply threaded under his message.
// The packet sent again is not tossed again. Skipped without binkd or socat.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "demo_board.h"
#include "e2e_support.h"
#include "testing/pty_process.h"
#include "users/user_record.h"

namespace {

namespace fs = std::filesystem;
using e2e::BoardDir;
using e2e::kWait;
using e2e::OutputCursor;
using testing_support::PtyProcess;

constexpr char kBinkd[] = "/usr/sbin/binkd";
constexpr char kAbortLine[] = "\x0b";  // Ctrl-K ends the message

struct Person {
  const char* first;
  const char* last;
  const char* id;
};
constexpr Person kAlan{"Alan", "Turing", "ATWI1111"};
constexpr Person kBob{"Bob", "Brown", "BBLE2222"};

std::string UserLog(const Person& p) {
  core::UserRecord r;
  r.user_id = p.id;
  r.first_name = p.first;
  r.last_name = p.last;
  r.password = "secret";
  r.calling_from = "Testville";
  r.access_level = 60;
  r.security_level = 10;
  r.registered_date = r.last_on_date = "01-02-2020";
  r.registered_time = r.last_on_time = "10:00:00";
  r.times_on = 5;
  unsigned char raw[users::kUserRecordSize];
  users::EncodeUserRecord(r, raw);
  return std::string(reinterpret_cast<char*>(raw), sizeof raw);
}

// One board with its network set-up and its binkd configuration.
struct Node {
  Node(const std::string& name, const std::string& address, const std::string& uplink,
       const Person& user)
      : telnet(e2e::UnusedTcpPort()),
        binkp(e2e::UnusedTcpPort()),
        dir("COM_PORT=1\r\nCOM1_DEVICE=telnet:127.0.0.1:" + std::to_string(telnet) +
            "\r\nMODEM_TIMER=1\r\nCARRIER_DETECT_TIMER=10\r\n"),
        address(address),
        uplink(uplink) {
    dir.Write("user.log", UserLog(user));
    dir.Write(
        "GROUP.INI",
        "GROUP_SECURITY=10\r\nGROUP_PASSWORD=\r\nGROUP_NAME=Test "
        "echo\r\nGROUP_FILENAME=testecho\r\n"
        "GROUP_SECURITY=10\r\nGROUP_PASSWORD=\r\nGROUP_NAME=Netmail\r\nGROUP_FILENAME=netmail\r\n"
        "END_OF_GROUPS=\r\n");
    dir.Write("NETWORK.INI",
              "NETWORK_ADDRESS=" + address + "\r\nNETWORK_ORIGIN=Board " + name +
                  "\r\nNETWORK_NETMAIL=netmail\r\nNETWORK_BAD=badmail\r\n"
                  "UPLINK_ADDRESS=" +
                  uplink +
                  "\r\nUPLINK_PASSWORD=Sesame\r\n"
                  "ECHO_TAG=TEST.ECHO\r\nECHO_GROUP=testecho\r\nEND_OF_NETWORK=\r\n");
    for (const char* folder : {"inbound", "insecure", "binkd-temp", "outbound"})
      fs::create_directories(fs::path(dir.path()) / folder);
  }
  // binkd's configuration: the board's address, its inbound (secure, for
  // the password-protected session with the uplink) and outbound, and the
  // uplink as its one node.
  void WriteBinkdConfig(int uplink_port) const {
    const std::string d = dir.path();
    dir.Write("binkd.cfg", "log " + d +
                               "/binkd.log\nloglevel 4\n"
                               "domain fidonet " +
                               d +
                               "/outbound 2\n"
                               "address " +
                               address +
                               "@fidonet\n"
                               "sysname \"Test board\"\nsysop \"SysOp\"\nlocation \"Loopback\"\n"
                               "nodeinfo 115200,TCP,BINKP\n"
                               "iport " +
                               std::to_string(binkp) +
                               "\nlisten 127.0.0.1\n"
                               "inbound " +
                               d + "/inbound\ninbound-nonsecure " + d +
                               "/insecure\n"
                               "temp-inbound " +
                               d + "/binkd-temp\npid-file " + d +
                               "/binkd.pid\n"
                               "node " +
                               uplink + "@fidonet 127.0.0.1:" + std::to_string(uplink_port) +
                               " Sesame\n");
  }
  fs::path Path(const std::string& name) const { return fs::path(dir.path()) / name; }
  std::vector<fs::path> Packets(const std::string& folder) const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(Path(folder))) {
      if (e.path().extension() == ".pkt") found.push_back(e.path());
    }
    return found;
  }

  int telnet, binkp;
  BoardDir dir;
  std::string address, uplink;
};

bool WaitUntil(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A run of the board that waits at READY until `ready` holds (its network
// pass done), then is quit there by the SysOp.
void RunAtReady(const Node& node, const std::function<bool()>& ready) {
  PtyProcess veko(VEKO_BINARY, {"/RU"}, node.dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  ASSERT_TRUE(veko.WaitFor("Local (CR), Quit (ESC)", kWait)) << veko.ScreenText();
  ASSERT_TRUE(WaitUntil(ready, kWait)) << node.dir.Read("node.log");
  veko.Send("q\r");
  EXPECT_EQ(veko.WaitExit(kWait), 1) << veko.ScreenText();
}

// One call from log-in to log-off, `body` running from the MAIN menu back to it.
void Call(const Node& node, const Person& person,
          const std::function<void(PtyProcess&, OutputCursor&)>& body) {
  PtyProcess veko(VEKO_BINARY, {"/RU"}, node.dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  // The pass at READY has tossed what binkd left before the call comes.
  ASSERT_TRUE(WaitUntil([&] { return node.Packets("inbound").empty(); }, kWait));
  PtyProcess caller("/usr/bin/socat",
                    {"-,raw,echo=0", "TCP:127.0.0.1:" + std::to_string(node.telnet)},
                    node.dir.path());
  ASSERT_TRUE(caller.started()) << caller.start_error();
  OutputCursor out(caller);
  ASSERT_TRUE(out.Answer("First name:  ", std::string(person.first) + "\r"));
  ASSERT_TRUE(out.Answer(" Last name:  ", std::string(person.last) + "\r"));
  ASSERT_TRUE(out.Answer("  Password:  ", "secret\r"));
  body(caller, out);
  if (testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(out.Expect("Quit (ESC)"));
  caller.Send("q\r");
  ASSERT_TRUE(out.Answer("Log off (y/N)?", "y\r"));
  ASSERT_TRUE(out.Expect("Thanks for calling!"));
  caller.WaitExit(kWait);
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
}

// One binkd session: B's binkd answers, A's polls it once and ends.
void BinkdSession(const Node& a, const Node& b) {
  PtyProcess server(kBinkd, {"-s", b.Path("binkd.cfg").string()}, b.dir.path());
  ASSERT_TRUE(server.started()) << server.start_error();
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(b.Path("binkd.pid")); }, kWait))
      << b.dir.Read("binkd.log");
  const e2e::CommandResult poll = e2e::RunCommand(
      "/usr/bin/timeout", {"60", kBinkd, "-p", "-P", b.address, a.Path("binkd.cfg").string()},
      a.dir.path());
  EXPECT_EQ(poll.exit_code, 0) << poll.out << poll.err << a.dir.Read("binkd.log");
  server.Signal(SIGTERM);
  server.WaitExit(kWait);
}

TEST(NetworkE2eTest, TwoBoardsExchangeEchomailAndNetmailThroughBinkd) {
  if (!fs::exists(kBinkd) || !fs::exists("/usr/bin/socat"))
    GTEST_SKIP() << "binkd or socat is not installed";
  Node a("A", "2:200/100", "2:200/1", kAlan);
  Node b("B", "2:200/1", "2:200/100", kBob);
  a.WriteBinkdConfig(b.binkp);
  b.WriteBinkdConfig(a.binkp);

  // On A: a post in the echo group and netmail to Bob on B.
  Call(a, kAlan, [](PtyProcess& caller, OutputCursor& out) {
    ASSERT_TRUE(out.Answer("Quit (ESC)", "\r"));  // MESSAGES
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "g\r"));
    ASSERT_TRUE(out.Expect("  2.  Test echo"));
    ASSERT_TRUE(out.Expect("      (network: echomail area TEST.ECHO)"));
    ASSERT_TRUE(out.Answer("Enter group number, List (CR), Quit (ESC)", "2\r"));
    ASSERT_TRUE(out.Expect("GROUP changed to TESTECHO"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "w\r"));
    ASSERT_TRUE(out.Answer("To:  ", "\r"));
    ASSERT_TRUE(out.Answer("Re:  ", "Hello net\r"));
    ASSERT_TRUE(out.Expect("L-------+"));
    caller.Send("Greetings from board A.\r");
    caller.Send(kAbortLine);
    ASSERT_TRUE(out.Answer("Remind, Quit (ESC)", "\r"));
    ASSERT_TRUE(out.Answer("Send message to ALL (y/N)?", "y\r"));
    ASSERT_TRUE(out.Expect("Message # 1 sent"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "3\r"));
    ASSERT_TRUE(out.Expect("GROUP changed to NETMAIL"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "w\r"));
    ASSERT_TRUE(out.Answer("To:  ", "Bob Brown@2:200/1\r"));
    ASSERT_TRUE(out.Expect("To:  Bob Brown@2:200/1"));
    ASSERT_TRUE(out.Answer("Re:  ", "Hi Bob\r"));
    ASSERT_TRUE(out.Expect("L-------+"));
    caller.Send("Netmail from A to you.\r");
    caller.Send(kAbortLine);
    ASSERT_TRUE(out.Answer("Remind, Quit (ESC)", "\r"));
    ASSERT_TRUE(out.Answer("Send PRIVATE message to BOB BROWN@2:200/1 (y/N)?", "y\r"));
    ASSERT_TRUE(out.Expect("Message # 1 sent"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "q\r"));
  });
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  // A's next run packs them at READY.
  RunAtReady(a, [&] { return fs::exists(a.Path("outbound/00c80001.out")); });
  ASSERT_FALSE(testing::Test::HasFatalFailure());

  BinkdSession(a, b);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  EXPECT_FALSE(fs::exists(a.Path("outbound/00c80001.out"))) << a.dir.Read("binkd.log");
  const std::vector<fs::path> arrived = b.Packets("inbound");
  ASSERT_EQ(arrived.size(), 1u) << b.dir.Read("binkd.log");
  const std::string sent_once = b.dir.Read("inbound/" + arrived[0].filename().string());

  // On B: the netmail waits for Bob; the echo message reads as written on A.
  Call(b, kBob, [](PtyProcess& caller, OutputCursor& out) {
    ASSERT_TRUE(out.Expect("You have electronic mail waiting:"));
    ASSERT_TRUE(out.Expect("Group:  NETMAIL"));
    ASSERT_TRUE(out.Expect(" From:  Alan Turing@2:200/100"));
    ASSERT_TRUE(out.Expect("   Re:  Hi Bob"));
    ASSERT_TRUE(out.Expect("Netmail from A to you."));
    ASSERT_TRUE(out.Answer("Quit (ESC)", "\r"));  // MESSAGES
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "2\r"));
    ASSERT_TRUE(out.Expect("GROUP changed to TESTECHO"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "\r"));  // READ
    ASSERT_TRUE(out.Answer("Press any key", "x"));
    ASSERT_TRUE(
        out.Expect("  To:  All\r\nFrom:  Alan Turing@2:200/100\r\n  Re:  Hello net\r\nDate:  "));
    ASSERT_TRUE(
        out.Expect("Greetings from board A.\r\n--- VEKO\r\n * Origin: Board A (2:200/100)"));
    ASSERT_TRUE(out.Expect("Message # 1 (Highest message):  0 replies"));
    ASSERT_TRUE(out.Answer("Capture, Quit (ESC)", "r\r"));
    ASSERT_TRUE(out.Expect("Replying to ALAN TURING@2:200/100"));
    ASSERT_TRUE(out.Expect("L-------+"));
    caller.Send("Hello A, this is B.\r");
    caller.Send(kAbortLine);
    ASSERT_TRUE(out.Answer("Remind, Quit (ESC)", "\r"));
    ASSERT_TRUE(out.Answer("Send message to ALAN TURING@2:200/100 (y/N)?", "y\r"));
    ASSERT_TRUE(out.Expect("Message # 2 sent"));
    ASSERT_TRUE(out.Answer("Capture, Quit (ESC)", "q\r"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "3\r"));
    ASSERT_TRUE(out.Expect("GROUP changed to NETMAIL"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "\r"));
    ASSERT_TRUE(out.Answer("Press any key", "x"));
    ASSERT_TRUE(out.Expect("  To:  Bob Brown\r\nFrom:  Alan Turing@2:200/100\r\n  Re:  Hi Bob"));
    ASSERT_TRUE(out.Expect("PRIVATE message # 1 (Highest message)"));
    ASSERT_TRUE(out.Answer("Capture, Quit (ESC)", "q\r"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "q\r"));
    EXPECT_EQ(caller.Transcript().find("MSGID"), std::string::npos);
  });
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  // The SysOp's pass now packs the reply; the packet sent again comes too,
  // and is not tossed again.
  b.dir.Write("inbound/0000dddd.pkt", sent_once);
  const e2e::CommandResult now = e2e::RunCommand(VEKO_BINARY, {"--network"}, b.dir.path());
  EXPECT_EQ(now.exit_code, 0) << now.out << now.err;
  EXPECT_EQ(
      now.out,
      "veko: Tossed 0 message(s), 0 to the bad group, 2 duplicate(s), 0 packet(s) kept aside; "
      "packed 1 echomail, 0 netmail\n");
  EXPECT_TRUE(fs::exists(b.Path("outbound/00c80064.out")));
  EXPECT_TRUE(b.Packets("inbound").empty());
  const std::vector<std::string> b_log = e2e::NodeLogLines(b.dir.Read("node.log"));
  EXPECT_GE(e2e::FindLine(b_log, "Tossed 0000dddd.pkt: 0 message(s), 2 duplicate(s)"), 0)
      << e2e::Joined(b_log);
  EXPECT_EQ(b.dir.Read("testecho.hdr").size(), 2u * 247);
  EXPECT_EQ(b.dir.Read("netmail.hdr").size(), 1u * 247);

  BinkdSession(a, b);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  ASSERT_EQ(a.Packets("inbound").size(), 1u) << a.dir.Read("binkd.log");

  // On A: Bob's reply, threaded under Alan's message.
  Call(a, kAlan, [](PtyProcess& caller, OutputCursor& out) {
    ASSERT_TRUE(out.Answer("Quit (ESC)", "\r"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "2\r"));
    ASSERT_TRUE(out.Expect("GROUP changed to TESTECHO"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "\r"));
    ASSERT_TRUE(out.Answer("Press any key", "x"));
    ASSERT_TRUE(out.Expect("Greetings from board A."));
    ASSERT_TRUE(out.Expect("Message # 1 (Lowest message):  1 reply"));
    ASSERT_TRUE(out.Answer("Capture, Quit (ESC)", "\r"));
    ASSERT_TRUE(out.Expect("  To:  Alan Turing\r\nFrom:  Bob Brown@2:200/1\r\n  Re:  Hello net"));
    ASSERT_TRUE(out.Expect("Hello A, this is B.\r\n--- VEKO\r\n * Origin: Board B (2:200/1)"));
    ASSERT_TRUE(out.Expect("Message # 2 (Highest message):  0 replies\r\n A reply to message # 1"));
    ASSERT_TRUE(out.Answer("Capture, Quit (ESC)", "q\r"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "q\r"));
  });
}

}  // namespace
