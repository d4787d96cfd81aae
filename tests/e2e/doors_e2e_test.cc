// Doors, the SysOp's shell and the hold with the real veko binary and the
// real telnet client: a door reads the caller's keys and its bytes reach him
// untouched, a caller who drops mid-door leaves no process behind, the shell
// runs and the return password is asked, and the two kinds of hold end as
// they should.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "testing/pty_process.h"
#include "users/user_record.h"

namespace {

using e2e::BoardDir;
using e2e::CountOf;
using e2e::kWait;
using e2e::OutputCursor;
using testing_support::PtyProcess;

#define SKIP_WITHOUT_TELNET() \
  if (!std::filesystem::exists("/usr/bin/telnet")) GTEST_SKIP() << "telnet is not installed"

constexpr char kDoorsIni[] =
    "DOORS_NAME=Echo door\r\nDOORS_CODE=ECHO\r\n"
    "DOORS_NAME=Stubborn door\r\nDOORS_CODE=HANG\r\nEND_OF_DOORS=\r\n";
// The doors by code; the items come as arguments, the caller on stdin/stdout.
constexpr char kDoorsBat[] =
    "case \"$1\" in\n"
    "  ECHO) exec /bin/sh echo.sh \"$5\" ;;\n"
    "  HANG) exec /bin/sh hang.sh ;;\n"
    "esac\n";
constexpr char kEchoDoor[] =
    "printf 'Door for %s. Type a word: ' \"$1\"\n"
    "read -r word\n"
    "printf 'got:%s\\377\\376!\\r\\n' \"$word\"\n"
    "[ -f door.sys ] && printf 'door.sys line 10: %s\\r\\n' \"$(sed -n 10p door.sys | tr -d "
    "'\\r')\"\n";
// A door that will not end by itself and shrugs off the hang-up and the
// terminate signal, with a child of its own and one that left its session
// and group (setsid), as a daemon does.
constexpr char kHangDoor[] =
    "trap '' HUP TERM\n"
    "echo $$ > door.pid\n"
    "sleep 1000 &\n"
    "setsid sh -c 'echo $$ > stray.pid; exec sleep 1000' &\n"
    "while [ ! -s stray.pid ]; do sleep 0.01; done\n"
    "printf 'Stubborn door running\\r\\n'\n"
    "while :; do sleep 1; done\n";

std::string Today() {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", std::localtime(&now));
  return text;
}

// A board on the telnet modem with one caller in USER.LOG at `level`.
struct DoorsBoard {
  explicit DoorsBoard(int level, const std::string& extra_ini = "")
      : port(e2e::UnusedTcpPort()),
        dir("COM_PORT=1\r\nCOM1_DEVICE=telnet:127.0.0.1:" + std::to_string(port) +
            "\r\nMODEM_TIMER=1\r\nCARRIER_DETECT_TIMER=10\r\n" + extra_ini) {
    core::UserRecord user;
    user.user_id = "KTHO1234";
    user.first_name = "Ken";
    user.last_name = "Thompson";
    user.password = "unix69";
    user.calling_from = "Murray Hill";
    user.access_level = 60;
    user.security_level = static_cast<std::int16_t>(level);
    user.registered_date = user.last_on_date = Today();
    user.registered_time = user.last_on_time = "00:00:01";
    user.times_on = 3;
    unsigned char record[users::kUserRecordSize];
    users::EncodeUserRecord(user, record);
    dir.Write("user.log", std::string(reinterpret_cast<char*>(record), sizeof record));
    dir.Write("doors.ini", kDoorsIni);
    dir.Write("doors.bat", kDoorsBat);
    dir.Write("echo.sh", kEchoDoor);
    dir.Write("hang.sh", kHangDoor);
  }
  int port;
  BoardDir dir;
};

// The board on the SysOp's pty and, once it waits for calls, the caller's
// telnet client on a pty of its own.
struct Session {
  explicit Session(const DoorsBoard& board)
      : veko(VEKO_BINARY, {"/RU"}, board.dir.path()), console(veko), board_(board) {}
  // Ken calls, logs in and reaches the MAIN menu's prompt.
  testing::AssertionResult LogIn() {
    if (!veko.started()) return testing::AssertionFailure() << veko.start_error();
    if (auto shown = console.Expect("Local (CR), Quit (ESC)"); !shown) return shown;
    client = std::make_unique<PtyProcess>(
        "/usr/bin/telnet", std::vector<std::string>{"127.0.0.1", std::to_string(board_.port)},
        board_.dir.path());
    if (!client->started()) return testing::AssertionFailure() << client->start_error();
    out = std::make_unique<OutputCursor>(*client);
    if (auto shown = out->Answer("First name:  ", "ken\r"); !shown) return shown;
    if (auto shown = out->Answer(" Last name:  ", "thompson\r"); !shown) return shown;
    if (auto shown = out->Answer("  Password:  ", "unix69\r"); !shown) return shown;
    if (auto shown = out->Expect("Granted 60 minute(s) access"); !shown) return shown;
    return out->Expect("Quit (ESC)\r\n: ");
  }
  PtyProcess veko;
  OutputCursor console;
  std::unique_ptr<PtyProcess> client;
  std::unique_ptr<OutputCursor> out;
  PtyProcess& telnet() { return *client; }
  OutputCursor& caller() { return *out; }

 private:
  const DoorsBoard& board_;
};

std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool GroupGone(int leader) { return kill(-leader, 0) == -1 && errno == ESRCH; }

// The process is there and no zombie.
bool Running(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] != 'Z';
}

TEST(DoorsE2eTest, ADoorReadsTheCallersKeysAndItsBytesReachHimUntouched) {
  SKIP_WITHOUT_TELNET();
  DoorsBoard board(10);
  Session s(board);
  ASSERT_TRUE(s.LogIn());
  s.telnet().Send("d\r");
  ASSERT_TRUE(s.caller().Expect("  1.  Echo door\r\n  2.  Stubborn door"));
  ASSERT_TRUE(s.caller().Answer("Enter door number, List (CR), Quit (ESC)\r\n: ", "1\r"));
  ASSERT_TRUE(s.caller().Expect("Opening DOOR"));
  ASSERT_TRUE(s.caller().Answer("Door for ken. Type a word: ", "hello there\r"));
  ASSERT_TRUE(s.caller().Expect("got:hello there\xff\xfe!"));
  ASSERT_TRUE(s.caller().Expect("door.sys line 10: ken thompson"));
  ASSERT_TRUE(s.caller().Expect("Closed DOOR"));
  ASSERT_TRUE(s.caller().Expect("MAIN"));
  ASSERT_TRUE(s.caller().Expect("Quit (ESC)\r\n: "));
  EXPECT_FALSE(board.dir.Exists("door.sys"));
  EXPECT_FALSE(board.dir.Exists("door32.sys"));
  s.telnet().Send("q\r");
  ASSERT_TRUE(s.caller().Answer("Log off (y/N)?", "y\r"));
  EXPECT_EQ(s.veko.WaitExit(kWait), 0) << s.veko.ScreenText();
  const auto log = e2e::NodeLogLines(board.dir.Read("node.log"));
  EXPECT_GE(e2e::FindLine(log, "Selected ECHO DOOR door"), 0) << e2e::Joined(log);
  EXPECT_GE(e2e::FindLine(log, "Closed DOOR on "), 0) << e2e::Joined(log);
}

// The demo board's own doors: the guessing game on the caller's keys in
// ANSI colours, and the door that shows its drop files.
TEST(DoorsE2eTest, TheDemoDoorsPlayOverTelnet) {
  SKIP_WITHOUT_TELNET();
  DoorsBoard board(10);
  const std::filesystem::path demo = std::filesystem::path(VEKO_SOURCE_DIR) / "demo";
  board.dir.Write("doors.ini", ReadHostFile(demo / "DOORS.INI"));
  board.dir.Write("doors.bat", ReadHostFile(demo / "doors.bat"));
  std::filesystem::copy(demo / "doors", std::filesystem::path(board.dir.path()) / "doors");
  Session s(board);
  ASSERT_TRUE(s.LogIn());
  s.telnet().Send("d\r");
  ASSERT_TRUE(s.caller().Expect("  1.  Guess the Number (ANSI)"));
  ASSERT_TRUE(s.caller().Answer("Enter door number, List (CR), Quit (ESC)\r\n: ", "1\r"));
  ASSERT_TRUE(s.caller().Expect("\x1b[1;33mG U E S S"));
  ASSERT_TRUE(s.caller().Expect("Hello, ken!"));
  ASSERT_TRUE(s.caller().Answer("Guess #1:\x1b[0m ", "50\r"));
  ASSERT_TRUE(s.telnet().WaitUntil(
      [&] {
        const std::string rest = s.caller().Rest();
        return rest.find("Too low.") != std::string::npos ||
               rest.find("Too high.") != std::string::npos ||
               rest.find("Right!") != std::string::npos;
      },
      kWait))
      << s.caller().Rest();
  if (s.caller().Rest().find("Right!") == std::string::npos) {
    ASSERT_TRUE(s.caller().Answer("Guess #2:\x1b[0m ", "q"));
    ASSERT_TRUE(s.caller().Expect("Leaving already? It was "));
  }
  ASSERT_TRUE(s.caller().Answer("Press any key to return to the board ", "x"));
  ASSERT_TRUE(s.caller().Expect("Closed DOOR"));

  ASSERT_TRUE(s.caller().Answer(
      "Messages (CR), Files, Bulletins, Polls, Doors, Chat, Settings, Info, Quit (ESC)\r\n: ",
      "d\r"));
  ASSERT_TRUE(s.caller().Answer("Enter door number, List (CR), Quit (ESC)\r\n: ", "2\r"));
  ASSERT_TRUE(s.caller().Expect("   1  DROPINFO"));
  ASSERT_TRUE(s.caller().Expect("   5  ken"));
  ASSERT_TRUE(s.caller().Expect("DOOR.SYS (52 lines):"));
  ASSERT_TRUE(s.caller().Expect("  Caller                   ken thompson"));
  ASSERT_TRUE(s.caller().Expect("  USER.LOG record          1"));
  ASSERT_TRUE(s.caller().Expect("DOOR32.SYS:"));
  ASSERT_TRUE(s.caller().Answer("Press Enter to return to the board ", "\r"));
  ASSERT_TRUE(s.caller().Expect("Closed DOOR"));
  ASSERT_TRUE(s.caller().Answer("Quit (ESC)\r\n: ", "q\r"));
  ASSERT_TRUE(s.caller().Answer("Log off (y/N)?", "y\r"));
  EXPECT_EQ(s.veko.WaitExit(kWait), 0) << s.veko.ScreenText();
}

TEST(DoorsE2eTest, ACallerWhoDropsMidDoorLeavesNoProcessOfTheDoor) {
  SKIP_WITHOUT_TELNET();
  DoorsBoard board(10);
  Session s(board);
  ASSERT_TRUE(s.LogIn());
  s.telnet().Send("d\r");
  ASSERT_TRUE(s.caller().Answer("Enter door number, List (CR), Quit (ESC)\r\n: ", "2\r"));
  ASSERT_TRUE(s.caller().Expect("Stubborn door running"));
  const std::string pid_text = board.dir.Read("door.pid");
  ASSERT_FALSE(pid_text.empty());
  const int door = std::stoi(pid_text);
  ASSERT_FALSE(GroupGone(door));
  const int stray = std::stoi(board.dir.Read("stray.pid"));
  ASSERT_TRUE(Running(stray));

  s.telnet().Signal(SIGKILL);  // the caller is gone without a word
  s.telnet().WaitExit(kWait);
  const auto dropped = std::chrono::steady_clock::now();
  ASSERT_TRUE(s.console.Expect("DROPPED CARRIER", 20)) << s.veko.ScreenText();
  while ((!GroupGone(door) || Running(stray)) &&
         std::chrono::steady_clock::now() - dropped < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(GroupGone(door)) << "a process of the door outlived the call";
  EXPECT_FALSE(Running(stray)) << "the door's child that left its session outlived the call";
  EXPECT_EQ(s.veko.WaitExit(kWait), 0) << s.veko.ScreenText();
  EXPECT_FALSE(board.dir.Exists("door.sys"));
}

TEST(DoorsE2eTest, TheSysopDropsToTheShellAndMustGiveThePasswordToComeBack) {
  SKIP_WITHOUT_TELNET();
  DoorsBoard board(999, "SYSOP_DOS_PASSWORD=Shell42\r\n");
  board.dir.Write("dos.bat", "PS1='dos> ' exec /bin/sh -i\n");
  Session s(board);
  ASSERT_TRUE(s.LogIn());
  s.telnet().Send("q\r");
  ASSERT_TRUE(s.caller().Answer("Main (CR), Log, Users, Hold, DOS, Quit (ESC)\r\n: ", "d\r"));
  ASSERT_TRUE(s.caller().Answer("Drop to DOS (y/N)?", "y\r"));
  ASSERT_TRUE(s.caller().Answer("Please enter DROP TO DOS password:  ", "shell42\r"));
  ASSERT_TRUE(s.caller().Expect("Dropping to DOS - Type EXIT to return to VEKO"));
  ASSERT_TRUE(s.caller().Expect("dos> "));
  s.telnet().Send("echo shell-$((6 * 7))\r");
  ASSERT_TRUE(s.caller().Expect("shell-42"));
  ASSERT_TRUE(s.caller().Answer("dos> ", "exit\r"));
  ASSERT_TRUE(s.caller().Expect("Returned from DOS"));
  ASSERT_TRUE(s.caller().Answer("Please enter RETURN FROM DOS password:  ", "wrong\r"));
  ASSERT_TRUE(s.caller().Expect("INCORRECT!"));
  ASSERT_TRUE(s.caller().Answer("Please enter RETURN FROM DOS password:  ", "Shell42\r"));
  ASSERT_TRUE(s.caller().Expect("Password CORRECT!"));
  ASSERT_TRUE(s.caller().Answer("Main (CR), Log, Users, Hold, DOS, Quit (ESC)\r\n: ", "q\r"));
  ASSERT_TRUE(s.caller().Answer("Log off (y/N)?", "y\r"));
  EXPECT_EQ(s.veko.WaitExit(kWait), 0) << s.veko.ScreenText();
  EXPECT_EQ(s.telnet().Transcript().find("shell42"), std::string::npos);  // masked
}

TEST(DoorsE2eTest, ATimedHoldEndsOnAKeyAndAnIndefiniteOneOnlyOnEsc) {
  SKIP_WITHOUT_TELNET();
  DoorsBoard board(999);
  Session s(board);
  ASSERT_TRUE(s.LogIn());
  constexpr char kHold[] =
      "Enter number of minutes to hold (1 - 99), Indefinately (CR), Quit (ESC)\r\n: ";
  s.telnet().Send("q\r");
  ASSERT_TRUE(s.caller().Answer("Main (CR), Log, Users, Hold, DOS, Quit (ESC)\r\n: ", "h\r"));
  ASSERT_TRUE(s.caller().Answer(kHold, "5\r"));
  ASSERT_TRUE(s.caller().Expect("On HOLD for 5 minute(s) - Press ESC to Quit"));
  s.telnet().Settle(1);
  s.telnet().Send("x");
  ASSERT_TRUE(s.caller().Answer(kHold, "\r"));
  ASSERT_TRUE(s.caller().Expect("On HOLD indefinately - Press ESC to Quit"));
  s.telnet().Send("x");
  s.telnet().Settle(2);
  EXPECT_EQ(CountOf(s.caller().Rest(), "Enter number of minutes"), 0) << s.caller().Rest();
  s.telnet().Send("\x1b");
  ASSERT_TRUE(s.caller().Answer(kHold, "\x1b"));
  ASSERT_TRUE(s.caller().Answer("Main (CR), Log, Users, Hold, DOS, Quit (ESC)\r\n: ", "q\r"));
  ASSERT_TRUE(s.caller().Answer("Log off (y/N)?", "y\r"));
  EXPECT_EQ(s.veko.WaitExit(kWait), 0) << s.veko.ScreenText();
  const auto log = e2e::NodeLogLines(board.dir.Read("node.log"));
  EXPECT_GE(e2e::FindLine(log, "Took system off HOLD on "), 0) << e2e::Joined(log);
}

}  // namespace
