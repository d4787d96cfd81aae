// The demo board's file library with the real veko binary and lrzsz, a
// caller on the telnet modem: a 5 MiB ZMODEM download is allowed with an
// hour left and arrives whole, and an uploaded zip's FILE_ID.DIZ is the
// description's default, after which the file is listed in the demo's area
// for uploads.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "e2e_support.h"
#include "files_telnet_caller.h"
#include "testing/pty_process.h"
#include "testing/zip_builder.h"
#include "users/user_record.h"

namespace {

using e2e::BoardDir;
using e2e::FindLine;
using e2e::Joined;
using e2e::kWait;
using e2e::NodeLogLines;
using e2e::OutputCursor;
using e2e::TelnetCaller;
using testing_support::PtyProcess;

constexpr double kTransferWait = 120;

#define SKIP_WITHOUT_LRZSZ()                                                              \
  if (!std::filesystem::exists("/usr/bin/sz") || !std::filesystem::exists("/usr/bin/rz")) \
  GTEST_SKIP() << "lrzsz is not installed"

const std::filesystem::path kDemo = std::filesystem::path(VEKO_SOURCE_DIR) / "demo";

std::string HostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Today(const char* format) {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, format, std::localtime(&now));
  return text;
}

// The demo's VEKO.INI with its line on a free port of its own.
std::string DemoIni(int port) {
  std::istringstream lines(HostFile(kDemo / "VEKO.INI"));
  std::string ini, line;
  while (std::getline(lines, line)) {
    if (line.rfind("COM1_DEVICE=", 0) == 0) {
      line = "COM1_DEVICE=telnet:127.0.0.1:" + std::to_string(port) + "\r";
    }
    ini += line + "\n";
  }
  return ini;
}

// A copy of the demo board with Alan Turing in USER.LOG (level 10, an hour a
// day, on already today: no once-a-day screens).
struct DemoBoard {
  DemoBoard() : port(e2e::UnusedTcpPort()), dir(DemoIni(port)) {
    for (const auto& entry : std::filesystem::directory_iterator(kDemo)) {
      if (entry.path().filename() == "VEKO.INI") continue;
      const std::filesystem::path to = std::filesystem::path(dir.path()) / entry.path().filename();
      std::filesystem::copy(entry.path(), to, std::filesystem::copy_options::recursive);
    }
    core::UserRecord alan;
    alan.user_id = "ATEW1234";
    alan.first_name = "Alan";
    alan.last_name = "Turing";
    alan.password = "enigma";
    alan.calling_from = "Wilmslow";
    alan.access_level = 60;
    alan.security_level = 10;
    alan.times_on = 3;
    alan.registered_date = alan.last_on_date = Today("%m-%d-%Y");
    alan.registered_time = alan.last_on_time = "00:00:01";
    unsigned char record[users::kUserRecordSize];
    users::EncodeUserRecord(alan, record);
    dir.Write("user.log", std::string(reinterpret_cast<char*>(record), sizeof record));
    caller_dir = dir.path() + "/caller";
    std::filesystem::create_directories(caller_dir);
  }
  core::UserRecord StoredUser() const {
    const std::string bytes = dir.Read("user.log");
    return users::DecodeUserRecord(reinterpret_cast<const unsigned char*>(bytes.data()));
  }
  int port;
  BoardDir dir;
  std::string caller_dir;
};

testing::AssertionResult Answer(TelnetCaller& caller, const char* prompt, const std::string& keys,
                                double seconds = kWait) {
  if (!caller.Expect(prompt, seconds)) {
    return testing::AssertionFailure() << "no " << prompt << ":\n" << caller.Rest();
  }
  caller.Send(keys);
  return testing::AssertionSuccess();
}

// The board answers, Alan logs on and opens the FILES menu.
testing::AssertionResult ToFilesMenu(OutputCursor& console, TelnetCaller& caller) {
  if (!console.Next("Local (CR), Quit (ESC)")) return testing::AssertionFailure() << "no READY";
  if (!caller.connected()) return testing::AssertionFailure() << "no connection";
  for (const auto& [prompt, keys] : {std::pair{"First name:  ", "alan\r"},
                                     {" Last name:  ", "turing\r"},
                                     {"  Password:  ", "enigma\r"},
                                     {"Quit (ESC)", "f\r"}}) {
    if (auto answered = Answer(caller, prompt, keys); !answered) return answered;
  }
  if (!caller.Expect("Statistics, Quit (ESC)", kWait)) {
    return testing::AssertionFailure() << "no FILES menu:\n" << caller.Rest();
  }
  return testing::AssertionSuccess();
}

// From the FILES menu, once the board's screen shows it: log off.
testing::AssertionResult LogOff(OutputCursor& console, TelnetCaller& caller) {
  for (const auto& [prompt, keys] : {std::pair{"Statistics, Quit (ESC)", "q\r"},
                                     {"Quit (ESC)", "q\r"},
                                     {"Log off (y/N)?", "y\r"}}) {
    if (auto shown = console.Expect(prompt); !shown) return shown;
    caller.Send(keys);
  }
  return console.Expect("Thanks for calling!");
}

TEST(DemoLibraryE2eTest, FiveMegabytesOverTheTelnetModemFitAnHour) {
  SKIP_WITHOUT_LRZSZ();
  DemoBoard board;
  std::mt19937 random(5);
  std::string big(5 << 20, '\0');
  for (char& c : big) c = static_cast<char>(random() & 0xff);
  board.dir.Write("files/data/BIG5.BIN", big);
  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  TelnetCaller caller(board.port);
  ASSERT_TRUE(ToFilesMenu(console, caller));

  caller.Send("d\r");
  ASSERT_TRUE(Answer(caller, "Enter file name, List (CR), Quit (ESC)", "big5.bin\r"));
  ASSERT_TRUE(Answer(caller, "Enter protocol number, List (CR), Quit (ESC)", "1\r"));
  ASSERT_TRUE(caller.Expect("File size:  5242880 bytes", kWait)) << caller.Rest();
  // 10 Mbit/s, the network line's figure: seconds, not the 137 minutes
  // of a modem's turnaround.
  ASSERT_TRUE(caller.Expect("Estimated transmission time:  5 second(s)", kWait)) << caller.Rest();
  ASSERT_TRUE(caller.Expect("DOWNLOAD IN PROGRESS - Press ^X to Cancel", kWait)) << caller.Rest();
  EXPECT_EQ(caller.RunDriver({"/usr/bin/rz", "--binary", "--quiet"}, board.caller_dir), 0);
  ASSERT_TRUE(console.Expect("DOWNLOAD COMPLETE", kTransferWait));
  const std::string received = HostFile(board.caller_dir + "/BIG5.BIN");
  EXPECT_EQ(received.size(), big.size());
  EXPECT_TRUE(received == big) << "the download differs";
  ASSERT_TRUE(LogOff(console, caller));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();

  EXPECT_EQ(board.StoredUser().downloads, 1);
  const auto lines = NodeLogLines(board.dir.Read("node.log"));
  int at = 0;
  for (const char* line :
       {"Requested DOWNLOAD of [ BIG5.BIN ]", "Estimated transmission time:  5 second(s)",
        "DOWNLOAD of [ BIG5.BIN ] IN PROGRESS", "DOWNLOAD COMPLETE", "Elapsed time: "}) {
    const int found = FindLine(lines, line, at);
    EXPECT_GE(found, at) << line << "\n" << Joined(lines);
    if (found >= 0) at = found + 1;
  }
  EXPECT_EQ(FindLine(lines, "INSUFFICIENT TIME REMAINING"), -1);
}

TEST(DemoLibraryE2eTest, AnUploadedZipIsDescribedByItsFileIdDizAndListedInTheUploadsArea) {
  SKIP_WITHOUT_LRZSZ();
  DemoBoard board;
  const std::string zip = testing_support::ZipArchive(
      {testing_support::Stored("CHESS.EXE", std::string(3000, 'c')),
       testing_support::Stored("FILE_ID.DIZ",
                               "Chess 2.1 - plays a fair game\r\nBy A. Turing\r\n")});
  { std::ofstream(board.caller_dir + "/CHESS.ZIP", std::ios::binary) << zip; }
  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  TelnetCaller caller(board.port);
  ASSERT_TRUE(ToFilesMenu(console, caller));

  caller.Send("u\r");
  ASSERT_TRUE(Answer(caller, "Make upload private (y/N)?", "n\r"));
  ASSERT_TRUE(Answer(caller, "Enter file name, Private, List (CR), Quit (ESC)", "chess.zip\r"));
  ASSERT_TRUE(Answer(caller, "Enter protocol number, List (CR), Quit (ESC)", "1\r"));
  ASSERT_TRUE(caller.Expect("UPLOAD IN PROGRESS - Press ^X to Cancel", kWait)) << caller.Rest();
  EXPECT_EQ(caller.RunDriver({"/usr/bin/sz", "--binary", "--quiet", "CHESS.ZIP"}, board.caller_dir),
            0);
  // The caller's first text after the transfer may go to the closing sz:
  // the board's own screen tells when it asks.
  ASSERT_TRUE(console.Expect("UPLOAD COMPLETE", kTransferWait));
  ASSERT_TRUE(console.Expect("FILE_ID.DIZ (CR):  Chess 2.1 - plays a fair game"));
  ASSERT_TRUE(console.Expect("Please describe CHESS.ZIP:  "));
  caller.Send("\r");  // takes the default
  ASSERT_TRUE(Answer(caller, "File description = [ Chess 2.1 - plays a fair game ]", ""));
  ASSERT_TRUE(Answer(caller, "Is this correct (y/N)?", "y\r"));
  ASSERT_TRUE(caller.Expect("Thanks for the upload!", kWait)) << caller.Rest();
  EXPECT_TRUE(board.dir.Read("uploads/CHESS.ZIP") == zip) << "the upload differs";

  // The demo's third area holds the uploads, and the new file is listed there.
  ASSERT_TRUE(Answer(caller, "Statistics, Quit (ESC)", "a\r"));
  ASSERT_TRUE(caller.Expect("  3.  New uploads", kWait)) << caller.Rest();
  ASSERT_TRUE(Answer(caller, "Enter area number, List (CR), Quit (ESC)", "3\r"));
  ASSERT_TRUE(Answer(caller, "AREA changed to NEW UPLOADS", ""));
  ASSERT_TRUE(Answer(caller, "Statistics, Quit (ESC)", "l\r"));
  const std::string size = std::to_string(zip.size());
  const std::string entry = "CHESS.ZIP   " + std::string(10 - size.size(), ' ') + size + " " +
                            Today("%m-%d-%y") + "  Chess 2.1 - plays a fair game";
  ASSERT_TRUE(caller.Expect("Listing NEW UPLOADS", kWait)) << caller.Rest();
  ASSERT_TRUE(caller.Expect(entry, kWait)) << caller.Rest();
  ASSERT_TRUE(LogOff(console, caller));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
  EXPECT_EQ(board.StoredUser().uploads, 1);
  EXPECT_TRUE(board.dir.Read("uploads/files.lst").find(entry + "\r\n") != std::string::npos)
      << board.dir.Read("uploads/files.lst");
}

}  // namespace
