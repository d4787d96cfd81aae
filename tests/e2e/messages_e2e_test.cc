// The message base over the real veko binary's telnet modem: a caller posts a
// private message to a registered user; that user's next call gets the
// mail-waiting notice at log-on, reads the message (stamping it received) and
// replies; a third caller sees neither message. Each call is a run of its own
// on one board directory.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/pty_process.h"
#include "users/user_record.h"

namespace {

using e2e::BoardDir;
using e2e::kWait;
using e2e::OutputCursor;
using testing_support::PtyProcess;

constexpr char kAbortLine[] = "\x0b";  // Ctrl-K: ESC's equivalent, ends the message

struct Person {
  const char* first;
  const char* last;
  const char* id;
};
constexpr Person kAlan{"Alan", "Turing", "ATWI1111"};
constexpr Person kBob{"Bob", "Brown", "BBLE2222"};
constexpr Person kCarol{"Carol", "Cole", "CCYO3333"};

std::string Today() {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", std::localtime(&now));
  return text;
}

std::string UserLog() {
  std::string bytes;
  for (const Person& p : {kAlan, kBob, kCarol}) {
    core::UserRecord r;
    r.user_id = p.id;
    r.first_name = p.first;
    r.last_name = p.last;
    r.password = "secret";  // a record from before hashing: taken as typed, then hashed
    r.calling_from = "Testville";
    r.access_level = 60;
    r.security_level = 10;
    r.registered_date = r.last_on_date = "01-02-2020";
    r.registered_time = r.last_on_time = "10:00:00";
    r.times_on = 5;
    unsigned char raw[users::kUserRecordSize];
    users::EncodeUserRecord(r, raw);
    bytes.append(reinterpret_cast<char*>(raw), sizeof raw);
  }
  return bytes;
}

struct TelnetBoard {
  TelnetBoard()
      : port(e2e::UnusedTcpPort()),
        dir("COM_PORT=1\r\nCOM1_DEVICE=telnet:127.0.0.1:" + std::to_string(port) +
            "\r\nMODEM_TIMER=1\r\nCARRIER_DETECT_TIMER=10\r\n") {
    dir.Write("user.log", UserLog());
  }
  int port;
  BoardDir dir;
};

// One call from log-in to log-off by a raw client, `body` running from the
// MAIN menu's prompt back to it.
void Call(TelnetBoard& board, const Person& person,
          const std::function<void(PtyProcess&, OutputCursor&)>& body) {
  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  PtyProcess caller("/usr/bin/socat",
                    {"-,raw,echo=0", "TCP:127.0.0.1:" + std::to_string(board.port)},
                    board.dir.path());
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

#define SKIP_WITHOUT_SOCAT() \
  if (!std::filesystem::exists("/usr/bin/socat")) GTEST_SKIP() << "socat is not installed"

TEST(MessagesE2eTest, PrivateMailReachesOnlyItsAddressee) {
  SKIP_WITHOUT_SOCAT();
  TelnetBoard board;

  Call(board, kAlan, [](PtyProcess& caller, OutputCursor& out) {
    ASSERT_TRUE(out.Expect("No mail waiting"));
    ASSERT_TRUE(out.Answer("Quit (ESC)", "\r"));  // MESSAGES
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "w\r"));
    ASSERT_TRUE(out.Answer("To:  ", "bob\r"));
    ASSERT_TRUE(out.Expect("Send to:  Bob Brown"));
    ASSERT_TRUE(out.Answer("Correct (y/N)?", "y\r"));
    ASSERT_TRUE(out.Answer("Re:  ", "The plan\r"));
    ASSERT_TRUE(out.Expect("L-------+"));
    caller.Send("Meet at the pier at noon.\r");
    caller.Send("Bring the map.\r");
    caller.Send(kAbortLine);
    ASSERT_TRUE(out.Answer("Private, Remind, Quit (ESC)", "p\r"));
    ASSERT_TRUE(out.Expect("Message is PRIVATE"));
    ASSERT_TRUE(out.Answer("Public, Remind, Quit (ESC)", "\r"));
    ASSERT_TRUE(out.Answer("Send PRIVATE message to BOB BROWN (y/N)?", "y\r"));
    ASSERT_TRUE(out.Expect("Message # 1 sent"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "q\r"));
  });
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  const std::string posted = board.dir.Read("main.hdr");
  ASSERT_EQ(posted.size(), 247u);
  EXPECT_EQ(posted.substr(174, 18), posted.substr(192, 18));  // not yet received
  EXPECT_NE(board.dir.Read("waiting/BBLE2222.wtg").find("Meet at the pier at noon."),
            std::string::npos);

  Call(board, kBob, [](PtyProcess& caller, OutputCursor& out) {
    ASSERT_TRUE(out.Expect("You have electronic mail waiting:"));
    ASSERT_TRUE(out.Expect("Group:  MAIN"));
    ASSERT_TRUE(out.Expect(" From:  Alan Turing"));
    ASSERT_TRUE(out.Expect("Meet at the pier at noon."));
    ASSERT_TRUE(out.Expect("These messages have been MARKED for retrieval"));
    ASSERT_TRUE(out.Answer("Quit (ESC)", "\r"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "\r"));  // READ
    ASSERT_TRUE(out.Answer("Press any key", "x"));
    ASSERT_TRUE(out.Expect("  To:  Bob Brown"));
    ASSERT_TRUE(out.Expect("Bring the map."));
    ASSERT_TRUE(out.Expect("PRIVATE message # 1 (Highest message):  0 replies"));
    ASSERT_TRUE(out.Answer("Capture, Quit (ESC)", "r\r"));
    ASSERT_TRUE(out.Expect("Replying to ALAN TURING"));
    ASSERT_TRUE(out.Expect("L-------+"));
    caller.Send("Noon it is.\r");
    caller.Send(kAbortLine);
    ASSERT_TRUE(out.Answer("Remind, Quit (ESC)", "\r"));
    ASSERT_TRUE(out.Answer("Send PRIVATE message to ALAN TURING (y/N)?", "y\r"));
    ASSERT_TRUE(out.Expect("Message # 2 sent"));
    ASSERT_TRUE(out.Answer("Capture, Quit (ESC)", "q\r"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "q\r"));
  });
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  const std::string headers = board.dir.Read("main.hdr");
  ASSERT_EQ(headers.size(), 2u * 247);
  EXPECT_EQ(headers.substr(192, 10), Today());  // received today
  EXPECT_NE(headers.substr(174, 18),
            headers.substr(192, 18));  // the stamp differs from the posting
  EXPECT_EQ(headers.substr(214, 2), std::string("\x01\x00", 2));  // one reply
  EXPECT_FALSE(board.dir.Exists("waiting/BBLE2222.wtg"));         // deleted at log-off
  EXPECT_NE(board.dir.Read("waiting/ATWI1111.wtg").find("Noon it is."), std::string::npos);

  Call(board, kCarol, [](PtyProcess& caller, OutputCursor& out) {
    ASSERT_TRUE(out.Expect("No mail waiting"));
    ASSERT_TRUE(out.Answer("Quit (ESC)", "\r"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "\r"));
    ASSERT_TRUE(out.Answer("Press any key", "x"));
    ASSERT_TRUE(out.Expect("Message # 1 (Lowest message) is PRIVATE"));
    ASSERT_TRUE(out.Answer("Capture, Quit (ESC)", "\r"));
    ASSERT_TRUE(out.Expect("Message # 2 (Highest message) is PRIVATE"));
    ASSERT_TRUE(out.Answer("Capture, Quit (ESC)", "q\r"));
    ASSERT_TRUE(out.Answer("Pointers, Quit (ESC)", "q\r"));
    EXPECT_EQ(caller.Transcript().find("pier"), std::string::npos);
    EXPECT_EQ(caller.Transcript().find("Noon it is."), std::string::npos);
  });
}

}  // namespace
