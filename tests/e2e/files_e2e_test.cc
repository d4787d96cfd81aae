// Transfers with the real veko binary and the real lrzsz: a caller over the
// telnet modem downloads and uploads a megabyte of awkward bytes with ZMODEM
// through the demo board's ftx.bat, and a caller who drops the line in the
// middle of a download leaves nothing running and nothing counted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "files_telnet_caller.h"
#include "testing/pty_process.h"
#include "testing/socat_line.h"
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

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string SourceFile(const std::string& name) {
  return FileBytes(std::string(VEKO_SOURCE_DIR) + "/" + name);
}

// A megabyte that a careless relay would spoil: every fourth byte 0xFF, and
// runs of CR, LF and NUL in the telnet combinations (CR LF, CR NUL, IAC IAC).
std::string AwkwardBytes(unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes;
  bytes.reserve(1 << 20);
  const std::string runs[] = {"\r\n", std::string("\r\0", 2), std::string(7, '\0'),        "\r\r\r",
                              "\n\n", "\xff\xff\xff",         std::string("\xff\r\0\n", 4)};
  while (bytes.size() < (1u << 20)) {
    const unsigned pick = random() % 16;
    if (pick < 4) {
      bytes += '\xff';
    } else if (pick < 6) {
      bytes += runs[random() % std::size(runs)];
    } else {
      bytes += static_cast<char>(random() & 0xff);
    }
  }
  bytes.resize(1 << 20);
  return bytes;
}

std::string Today(const char* format) {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, format, std::localtime(&now));
  return text;
}

// A board on the telnet modem with one file area holding BIG.BIN, the
// demo's PROTOCOL.INI and ftx.bat, and the caller Alan Turing in USER.LOG.
constexpr char kLibraryIni[] =
    "MODEM_TIMER=1\r\nCARRIER_DETECT_TIMER=10\r\nNEW_USER_SECURITY=10\r\n"
    "SECURITY_TO_DOWNLOAD=10\r\nSECURITY_TO_UPLOAD=10\r\nDOWNLOAD_UPLOAD_RATIO=0\r\n";

struct TransferBoard {
  // On the telnet modem, or on the line the VEKO.INI lines given name.
  explicit TransferBoard(const std::string& line_ini = {})
      : port(e2e::UnusedTcpPort()),
        dir((line_ini.empty()
                 ? "COM_PORT=1\r\nCOM1_DEVICE=telnet:127.0.0.1:" + std::to_string(port) + "\r\n"
                 : line_ini) +
            kLibraryIni) {
    dir.Write("FILES.INI", "FILES_AREA=Test files\r\nFILES_PATH=files\r\nEND_OF_FILES=\r\n");
    dir.Write("PROTOCOL.INI", SourceFile("demo/PROTOCOL.INI"));
    dir.Write("ftx.bat", SourceFile("demo/ftx.bat"));
    std::filesystem::create_directories(dir.path() + "/files");
    download = AwkwardBytes(11);
    dir.Write("files/BIG.BIN", download);
    dir.Write("files/FILES.LST", "BIG.BIN       1048576 12-24-26  A megabyte\r\n");
    core::UserRecord alan;
    alan.user_id = "ATEW1234";
    alan.first_name = "Alan";
    alan.last_name = "Turing";
    alan.password = "enigma";
    alan.calling_from = "Wilmslow";
    alan.access_level = 60;
    alan.security_level = 10;
    alan.times_on = 3;  // a returning caller: no copyright screen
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
  std::string download;
  std::string caller_dir;
};

// Alan logs in and opens the FILES menu.
testing::AssertionResult ToFilesMenu(TelnetCaller& caller) {
  const std::pair<const char*, const char*> steps[] = {{"First name:  ", "alan\r"},
                                                       {" Last name:  ", "turing\r"},
                                                       {"  Password:  ", "enigma\r"},
                                                       {"Quit (ESC)", "f\r"}};
  for (const auto& [prompt, keys] : steps) {
    if (!caller.Expect(prompt, kWait))
      return testing::AssertionFailure() << "no " << prompt << ":\n" << caller.Rest();
    caller.Send(keys);
  }
  if (!caller.Expect("Statistics, Quit (ESC)", kWait)) {
    return testing::AssertionFailure() << "no FILES menu:\n" << caller.Rest();
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult Answer(TelnetCaller& caller, const char* prompt, const std::string& keys,
                                double seconds = kWait) {
  if (!caller.Expect(prompt, seconds)) {
    return testing::AssertionFailure() << "no " << prompt << ":\n" << caller.Rest();
  }
  caller.Send(keys);
  return testing::AssertionSuccess();
}

// A process whose working directory is the board's: veko, a program it runs,
// or a task of veko's own (the sanitizers' leak check runs one as veko ends).
struct BoardProcess {
  int pid = 0, parent = 0, group = 0;
  char state = 0;
  std::string name;
};

std::vector<BoardProcess> ProcessesIn(const std::string& directory) {
  std::vector<BoardProcess> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const auto cwd = std::filesystem::read_symlink(entry.path() / "cwd", error);
    if (error || cwd != directory || std::stoi(name) == getpid()) continue;
    // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
    std::ifstream stat(entry.path() / "stat");
    const std::string line((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;  // gone meanwhile
    BoardProcess process;
    process.pid = std::stoi(name);
    process.name = line.substr(open + 1, close - open - 1);
    std::istringstream(line.substr(close + 1)) >> process.state >> process.parent >> process.group;
    found.push_back(process);
  }
  return found;
}

// What the board started and left running in its directory: every process
// there outside the process group of veko (the test's own child), since a
// program on the caller's line leads a group of its own.
std::vector<BoardProcess> LeftRunningIn(const std::string& directory) {
  const std::vector<BoardProcess> all = ProcessesIn(directory);
  int veko_group = -1;
  for (const BoardProcess& p : all) {
    if (p.parent == getpid()) veko_group = p.group;
  }
  std::vector<BoardProcess> left;
  for (const BoardProcess& p : all) {
    if (p.group != veko_group) left.push_back(p);
  }
  return left;
}

std::string Described(const std::vector<BoardProcess>& processes) {
  std::string text;
  for (const BoardProcess& p : processes) {
    text += std::to_string(p.pid) + " " + p.name + " " + p.state + " parent " +
            std::to_string(p.parent) + " group " + std::to_string(p.group) + "\n";
  }
  return text;
}

TEST(FilesE2eTest, ZmodemDownloadAndUploadOverTheTelnetModemAreByteExact) {
  SKIP_WITHOUT_LRZSZ();
  TransferBoard board;
  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  TelnetCaller caller(board.port);
  ASSERT_TRUE(caller.connected());
  ASSERT_TRUE(ToFilesMenu(caller));
  ASSERT_TRUE(console.Expect("Statistics, Quit (ESC)"));

  caller.Send("d\r");
  ASSERT_TRUE(Answer(caller, "Enter file name, List (CR), Quit (ESC)", "big.bin\r"));
  ASSERT_TRUE(Answer(caller, "Enter protocol number, List (CR), Quit (ESC)", "1\r"));
  ASSERT_TRUE(caller.Expect("DOWNLOAD IN PROGRESS - Press ^X to Cancel", kWait)) << caller.Rest();
  EXPECT_EQ(caller.RunDriver({"/usr/bin/rz", "--binary", "--quiet"}, board.caller_dir), 0);
  // The board's first lines after a transfer can reach the caller while his
  // driver is still closing the session; it reads them and throws them away,
  // as on a real terminal. So the caller goes on once the board's own screen
  // shows the menu back.
  ASSERT_TRUE(console.Expect("DOWNLOAD COMPLETE", kTransferWait));
  std::ifstream got(board.caller_dir + "/BIG.BIN", std::ios::binary);
  const std::string received((std::istreambuf_iterator<char>(got)),
                             std::istreambuf_iterator<char>());
  EXPECT_EQ(received.size(), board.download.size());
  EXPECT_TRUE(received == board.download) << "the download differs";

  const std::string upload = AwkwardBytes(23);
  { std::ofstream(board.caller_dir + "/MINE.BIN", std::ios::binary) << upload; }
  ASSERT_TRUE(console.Expect("Statistics, Quit (ESC)"));
  caller.Send("u\r");
  ASSERT_TRUE(Answer(caller, "Make upload private (y/N)?", "n\r"));
  ASSERT_TRUE(Answer(caller, "Enter file name, Private, List (CR), Quit (ESC)", "up.bin\r"));
  ASSERT_TRUE(Answer(caller, "Enter protocol number, List (CR), Quit (ESC)", "1\r"));
  ASSERT_TRUE(caller.Expect("UPLOAD IN PROGRESS - Press ^X to Cancel", kWait)) << caller.Rest();
  EXPECT_EQ(caller.RunDriver({"/usr/bin/sz", "--binary", "--quiet", "MINE.BIN"}, board.caller_dir),
            0);
  ASSERT_TRUE(console.Expect("UPLOAD COMPLETE", kTransferWait));
  ASSERT_TRUE(console.Expect("Please describe UP.BIN:  "));
  caller.Send("Awkward bytes\r");
  ASSERT_TRUE(Answer(caller, "Is this correct (y/N)?", "y\r"));
  ASSERT_TRUE(caller.Expect("Thanks for the upload!", kWait));
  ASSERT_TRUE(console.Expect("Thanks for the upload!", kWait));
  EXPECT_TRUE(board.dir.Read("files/UP.BIN") == upload) << "the upload differs";

  ASSERT_TRUE(Answer(caller, "Statistics, Quit (ESC)", "q\r"));
  ASSERT_TRUE(Answer(caller, "Quit (ESC)", "q\r"));
  ASSERT_TRUE(Answer(caller, "Log off (y/N)?", "y\r"));
  ASSERT_TRUE(caller.Expect("Thanks for calling!", kWait));
  ASSERT_TRUE(console.Expect("Thanks for calling!"));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();

  const core::UserRecord alan = board.StoredUser();
  EXPECT_EQ(alan.downloads, 1);
  EXPECT_EQ(alan.uploads, 1);
  const std::string entry = "UP.BIN         1048576 " + Today("%m-%d-%y") + "  Awkward bytes";
  EXPECT_EQ(board.dir.Read("files/FILES.LST"),
            "BIG.BIN       1048576 12-24-26  A megabyte\r\n~ Alan Turing\r\n" + entry + "\r\n");
  EXPECT_FALSE(board.dir.Exists("VEKO.TMP"));
  const auto lines = NodeLogLines(board.dir.Read("node.log"));
  int at = 0;
  for (const std::string line :
       {"Requested DOWNLOAD of [ BIG.BIN ]", "Selected ZMODEM (FAST, WITH ERROR RECOVERY) protocol",
        "DOWNLOAD of [ BIG.BIN ] IN PROGRESS", "DOWNLOAD COMPLETE", "New DL/UL ratio:  2:1",
        "Elapsed time: ", "Requested UPLOAD of [ UP.BIN ]", "UPLOAD of [ UP.BIN ] IN PROGRESS",
        "UPLOAD COMPLETE", "New DL/UL ratio:  1:1",
        "Elapsed time: ", "*** Posted file description ***", entry.c_str()}) {
    const int found = FindLine(lines, line, at);
    EXPECT_GE(found, at) << line << "\n" << Joined(lines);
    if (found >= 0) at = found + 1;
  }
}

TEST(FilesE2eTest, ACallerWhoDropsMidTransferLeavesNothingRunningOrCounted) {
  SKIP_WITHOUT_LRZSZ();
  TransferBoard board;
  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  TelnetCaller caller(board.port);
  ASSERT_TRUE(ToFilesMenu(caller));
  ASSERT_TRUE(console.Expect("Statistics, Quit (ESC)"));
  caller.Send("d\r");
  ASSERT_TRUE(Answer(caller, "Enter file name, List (CR), Quit (ESC)", "BIG.BIN\r"));
  ASSERT_TRUE(Answer(caller, "Enter protocol number, List (CR), Quit (ESC)", "1\r"));
  ASSERT_TRUE(caller.Expect("DOWNLOAD IN PROGRESS - Press ^X to Cancel", kWait));
  caller.RunDriver({"/usr/bin/rz", "--binary", "--quiet"}, board.caller_dir,
                   {.hang_up_after = 200000});
  const auto dropped = std::chrono::steady_clock::now();
  EXPECT_GE(caller.driver_bytes(), 200000u);

  // The driver and ftx.bat are gone within 10 seconds, and the call ends.
  while (!LeftRunningIn(board.dir.path()).empty() &&
         std::chrono::steady_clock::now() - dropped < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(Described(LeftRunningIn(board.dir.path())), "");
  ASSERT_TRUE(console.Expect("DROPPED CARRIER"));
  EXPECT_LT(std::chrono::steady_clock::now() - dropped, std::chrono::seconds(10));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
  EXPECT_EQ(Described(ProcessesIn(board.dir.path())), "");

  EXPECT_EQ(board.StoredUser().downloads, 0);
  const auto lines = NodeLogLines(board.dir.Read("node.log"));
  EXPECT_GE(FindLine(lines, "DOWNLOAD of [ BIG.BIN ] IN PROGRESS"), 0) << Joined(lines);
  EXPECT_GE(FindLine(lines, "DROPPED CARRIER"), 0) << Joined(lines);
  EXPECT_EQ(FindLine(lines, "DOWNLOAD COMPLETE"), -1) << Joined(lines);
}

// The caller's drivers on a terminal of their own, as a terminal program
// runs them: lrzsz then loses what it wrote last as it ends.
constexpr TelnetCaller::DriverRun kOnTerminal{.on_terminal = true};

// The text that stands in every ZMODEM header: ZPAD, ZDLE and the hex
// header's 'B'.
constexpr char kZmodemHeader[] =
    "*\x18"
    "B";

// Waits for `text` on the board's screen while the caller's client reads
// what comes, as a terminal shows it (the rest of a download whose receiver
// has gone, say), so that the board never waits on him.
testing::AssertionResult ExpectWhileCallerReads(OutputCursor& console, TelnetCaller& caller,
                                                std::string_view text, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!console.Next(text, 0.05)) {
    if (std::chrono::steady_clock::now() >= until) return console.Expect(text, 0);
    caller.Expect("\x01\x02 never shown", 0.05);
  }
  return testing::AssertionSuccess();
}

// Once the FILES menu is back after a transfer, Alan's next command works:
// Statistics shows his counts and the FILES menu again, with nothing in
// between that a stray key would have brought (a refusal, another menu).
testing::AssertionResult NextCommandWorks(const std::function<void(std::string_view)>& type,
                                          OutputCursor& console, PtyProcess& veko) {
  if (auto shown = console.Expect("Statistics, Quit (ESC)"); !shown) return shown;
  const std::size_t back = console.position();
  type("s\r");
  if (auto shown = console.Expect("Total downloads:"); !shown) return shown;
  if (auto shown = console.Expect("Statistics, Quit (ESC)"); !shown) return shown;
  const std::string between = veko.Transcript().substr(back, console.position() - back);
  for (const char* stray : {"MAIN", "DOORS", "Can't", "not available", "Enter "}) {
    if (between.find(stray) != std::string::npos) {
      return testing::AssertionFailure() << "\"" << stray << "\" after the transfer:\n" << between;
    }
  }
  return testing::AssertionSuccess();
}

// What the caller still sends as a download ends never reaches the FILES
// menu as keys: his rz's last frames after a completed download, its cancel
// run (CAN and backspaces) when he stops it with Ctrl-C, or the ^X he keeps
// pressing to cancel, as the board told him, after the board's sz has gone.
TEST(FilesE2eTest, WhatTheCallerSendsAsADownloadEndsNeverBecomesKeys) {
  SKIP_WITHOUT_LRZSZ();
  const struct {
    const char* name;
    bool by_hand;  // no receiver: ten ^X, a tenth of a second apart
    TelnetCaller::DriverRun run;
    const char* outcome;
    int downloads;
  } cases[] = {
      {"completed", false, kOnTerminal, "DOWNLOAD COMPLETE", 1},
      // On a socket: on a terminal, rz's cancel run can go the way of its
      // last bytes (thrown away as it puts the terminal back), and then it
      // is the caller's ^X that stops the board's sz, as below.
      {"stopped with Ctrl-C", false, {.interrupt_after = 200000}, "DOWNLOAD CANCELLED", 0},
      {"cancelled by hand", true, {}, "DOWNLOAD CANCELLED", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferBoard board;
    PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
    ASSERT_TRUE(veko.started()) << veko.start_error();
    OutputCursor console(veko);
    ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
    TelnetCaller caller(board.port);
    ASSERT_TRUE(ToFilesMenu(caller));
    ASSERT_TRUE(console.Expect("Statistics, Quit (ESC)"));
    caller.Send("d\r");
    ASSERT_TRUE(Answer(caller, "Enter file name, List (CR), Quit (ESC)", "big.bin\r"));
    ASSERT_TRUE(Answer(caller, "Enter protocol number, List (CR), Quit (ESC)", "1\r"));
    ASSERT_TRUE(caller.Expect("DOWNLOAD IN PROGRESS - Press ^X to Cancel", kWait));
    if (c.by_hand) {
      for (int i = 0; i < 10; ++i) {
        caller.Send("\x18");
        caller.Expect("\x01\x02 never shown", 0.1);  // shows what comes meanwhile
      }
    } else {
      const int status =
          caller.RunDriver({"/usr/bin/rz", "--binary", "--quiet"}, board.caller_dir, c.run);
      EXPECT_EQ(status == 0, c.downloads == 1) << status;
    }
    ASSERT_TRUE(ExpectWhileCallerReads(console, caller, c.outcome, kTransferWait));
    const testing::AssertionResult works =
        NextCommandWorks([&](std::string_view keys) { caller.Send(keys); }, console, veko);
    EXPECT_TRUE(works);
    if (!works) continue;

    caller.Send("q\r");
    ASSERT_TRUE(console.Expect("Quit (ESC)"));
    caller.Send("q\r");
    ASSERT_TRUE(console.Expect("Log off (y/N)?"));
    caller.Send("y\r");
    EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
    EXPECT_EQ(board.StoredUser().downloads, c.downloads);
  }
}

// An upload from the caller's sz on a terminal, which loses its closing
// "OO": the board's side ends at once (the description is asked within 2 s
// of sz's last byte), and the caller's screen shows nothing of ZMODEM.
TEST(FilesE2eTest, AnUploadFromSzOnATerminalEndsAtOnceWithNothingOfZmodemShown) {
  SKIP_WITHOUT_LRZSZ();
  TransferBoard board;
  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  TelnetCaller caller(board.port);
  ASSERT_TRUE(ToFilesMenu(caller));
  const std::string upload = AwkwardBytes(29);
  { std::ofstream(board.caller_dir + "/MINE.BIN", std::ios::binary) << upload; }
  caller.Send("u\r");
  ASSERT_TRUE(Answer(caller, "Make upload private (y/N)?", "n\r"));
  ASSERT_TRUE(Answer(caller, "Enter file name, Private, List (CR), Quit (ESC)", "up.bin\r"));
  ASSERT_TRUE(Answer(caller, "Enter protocol number, List (CR), Quit (ESC)", "1\r"));
  ASSERT_TRUE(caller.Expect("UPLOAD IN PROGRESS - Press ^X to Cancel", kWait));
  EXPECT_EQ(caller.RunDriver({"/usr/bin/sz", "--binary", "--quiet", "MINE.BIN"}, board.caller_dir,
                             kOnTerminal),
            0);
  const std::size_t after_driver = caller.text().size();
  constexpr double kEndBound = 2;
  const bool promptly =
      caller.Expect("Please describe UP.BIN:  ", kEndBound - caller.SecondsSinceDriverByte());
  EXPECT_TRUE(promptly) << "no description asked within " << kEndBound << " s of sz's last byte";
  if (!promptly) {
    ASSERT_TRUE(caller.Expect("Please describe UP.BIN:  ", kTransferWait)) << caller.Rest();
  }
  const std::string shown = caller.text().substr(after_driver);
  EXPECT_EQ(shown.find(kZmodemHeader), std::string::npos) << testing::PrintToString(shown);
  EXPECT_NE(shown.find("UPLOAD COMPLETE"), std::string::npos) << testing::PrintToString(shown);
  caller.Send("Mine\r");
  ASSERT_TRUE(Answer(caller, "Is this correct (y/N)?", "y\r"));
  ASSERT_TRUE(caller.Expect("Thanks for the upload!", kWait));
  EXPECT_TRUE(board.dir.Read("files/UP.BIN") == upload) << "the upload differs";
  ASSERT_TRUE(Answer(caller, "Statistics, Quit (ESC)", "q\r"));
  ASSERT_TRUE(Answer(caller, "Quit (ESC)", "q\r"));
  ASSERT_TRUE(Answer(caller, "Log off (y/N)?", "y\r"));
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
  EXPECT_EQ(board.StoredUser().uploads, 1);
}

// The caller's side as callers really have it: ztelnet (the system's telnet
// with ZMODEM built in) over the telnet listener, and zssh over the SSH one.
// Alan downloads with the escape key and zssh's "rz", then uploads with its
// "sz": after each his FILES menu is back and works, and the upload is over
// within 2 s of the end of his sz with nothing of ZMODEM on his screen.
TEST(FilesE2eTest, ZtelnetAndZsshCallersDownloadAndUpload) {
  SKIP_WITHOUT_LRZSZ();
  if (!std::filesystem::exists("/usr/bin/zssh") || !std::filesystem::exists("/usr/bin/ztelnet")) {
    GTEST_SKIP() << "zssh is not installed";
  }
  const int telnet = e2e::UnusedTcpPort();
  int ssh = e2e::UnusedTcpPort();
  while (ssh == telnet) ssh = e2e::UnusedTcpPort();
  const struct {
    const char* name;
    std::vector<std::string> client;
  } cases[] = {
      {"ztelnet", {"/usr/bin/ztelnet", "-f", "--", "127.0.0.1", std::to_string(telnet)}},
      {"zssh",
       {"/usr/bin/zssh", "-f", "--", "-F", "/dev/null", "-p", std::to_string(ssh), "-o",
        "UserKnownHostsFile=/dev/null", "-o", "StrictHostKeyChecking=no", "-o", "LogLevel=ERROR",
        "bbs@127.0.0.1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferBoard board("COM_PORT=1\r\nCOM1_DEVICE=telnet:127.0.0.1:" + std::to_string(telnet) +
                        ",ssh:127.0.0.1:" + std::to_string(ssh) + "\r\n");
    const std::string upload = AwkwardBytes(31);
    { std::ofstream(board.caller_dir + "/MINE.BIN", std::ios::binary) << upload; }
    PtyProcess veko(VEKO_BINARY, {"/RU"}, board.dir.path());
    ASSERT_TRUE(veko.started()) << veko.start_error();
    OutputCursor console(veko);
    ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
    PtyProcess client(c.client.front(), {c.client.begin() + 1, c.client.end()}, board.caller_dir);
    ASSERT_TRUE(client.started()) << client.start_error();
    OutputCursor screen(client);
    const auto type = [&](std::string_view keys) { client.Send(keys); };
    // zssh's escape key, Ctrl-@, and a command at its prompt.
    const auto at_zssh_prompt = [&](const char* command) {
      client.Send(std::string_view("\0", 1));
      if (auto shown = screen.Expect("zssh > "); !shown) return shown;
      client.Send(command);
      return testing::AssertionSuccess();
    };
    for (const auto& [prompt, keys] : std::vector<std::pair<const char*, const char*>>{
             {"First name:  ", "alan\r"},
             {" Last name:  ", "turing\r"},
             {"  Password:  ", "enigma\r"},
             {"Quit (ESC)", "f\r"},
             {"Statistics, Quit (ESC)", "d\r"},
             {"Enter file name, List (CR), Quit (ESC)", "big.bin\r"},
             {"Enter protocol number, List (CR), Quit (ESC)", "1\r"}}) {
      ASSERT_TRUE(screen.Answer(prompt, keys));
    }
    ASSERT_TRUE(screen.Expect("DOWNLOAD IN PROGRESS - Press ^X to Cancel"));
    ASSERT_TRUE(at_zssh_prompt("rz\r"));
    ASSERT_TRUE(console.Expect("DOWNLOAD COMPLETE", kTransferWait)) << client.ScreenText();
    EXPECT_TRUE(NextCommandWorks(type, console, veko));
    EXPECT_TRUE(FileBytes(board.caller_dir + "/BIG.BIN") == board.download)
        << "the download differs";

    screen.Skip();
    for (const auto& [prompt, keys] : std::vector<std::pair<const char*, const char*>>{
             {"Statistics, Quit (ESC)", "u\r"},
             {"Make upload private (y/N)?", "n\r"},
             {"Enter file name, Private, List (CR), Quit (ESC)", "up.bin\r"},
             {"Enter protocol number, List (CR), Quit (ESC)", "1\r"}}) {
      ASSERT_TRUE(screen.Answer(prompt, keys));
    }
    ASSERT_TRUE(screen.Expect("UPLOAD IN PROGRESS - Press ^X to Cancel"));
    ASSERT_TRUE(at_zssh_prompt("sz MINE.BIN\r"));
    // lrzsz's last word as its sz ends, the transfer over on his side.
    ASSERT_TRUE(screen.Expect("Transfer complete", kTransferWait)) << client.ScreenText();
    const std::size_t sz_ended = screen.position();
    const auto ended_at = std::chrono::steady_clock::now();
    constexpr double kEndBound = 2;
    const bool promptly = screen.Next("Please describe UP.BIN:  ", kEndBound);
    EXPECT_TRUE(promptly)
        << "no description asked within " << kEndBound << " s of sz's end, but after "
        << std::chrono::duration<double>(std::chrono::steady_clock::now() - ended_at).count()
        << " s";
    if (!promptly) {
      ASSERT_TRUE(screen.Expect("Please describe UP.BIN:  ", kTransferWait));
    }
    const std::string shown = client.Transcript().substr(sz_ended, screen.position() - sz_ended);
    EXPECT_EQ(shown.find(kZmodemHeader), std::string::npos) << testing::PrintToString(shown);
    client.Send("Mine\r");
    ASSERT_TRUE(screen.Answer("Is this correct (y/N)?", "y\r"));
    ASSERT_TRUE(screen.Expect("Thanks for the upload!"));
    EXPECT_TRUE(board.dir.Read("files/UP.BIN") == upload) << "the upload differs";

    for (const auto& [prompt, keys] : std::vector<std::pair<const char*, const char*>>{
             {"Statistics, Quit (ESC)", "q\r"}, {"Quit (ESC)", "q\r"}, {"Log off (y/N)?", "y\r"}}) {
      ASSERT_TRUE(screen.Answer(prompt, keys));
    }
    EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
    const core::UserRecord alan = board.StoredUser();
    EXPECT_EQ(alan.downloads, 1);
    EXPECT_EQ(alan.uploads, 1);
  }
}

// Runs a driver in `directory` on the modem's end of the serial line, as a
// terminal program on the caller's machine would; its exit status or -1.
int RunOnModem(int modem, const std::vector<std::string>& argv, const std::string& directory,
               double seconds) {
  const int flags = fcntl(modem, F_GETFL);
  fcntl(modem, F_SETFL, flags & ~O_NONBLOCK);  // the driver reads as on a terminal
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(modem, 0);
    dup2(modem, 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  fcntl(modem, F_SETFL, flags);
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The caller's end of the serial line read in order: each Expect finds its
// text after the previous match.
struct ModemEnd {
  explicit ModemEnd(testing_support::SocatLine& line) : line(line) {}
  testing::AssertionResult Expect(std::string_view text, double seconds = kWait) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      if (const std::size_t at = text_.find(text, mark); at != std::string::npos) {
        mark = at + text.size();
        return testing::AssertionSuccess();
      }
      if (std::chrono::steady_clock::now() > until) {
        return testing::AssertionFailure()
               << "no " << text << " in " << testing::PrintToString(text_.substr(mark));
      }
      char buffer[4096];
      const ssize_t n = read(line.modem(), buffer, sizeof buffer);
      if (n > 0) {
        text_.append(buffer, static_cast<std::size_t>(n));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  testing::AssertionResult Answer(std::string_view prompt, std::string_view keys) {
    auto shown = Expect(prompt);
    if (shown) line.ModemSends(keys);
    return shown;
  }
  // Takes what has come and moves past it (the line is kept drained while the
  // test follows the board on its own screen).
  void Skip() {
    char buffer[4096];
    ssize_t n;
    while ((n = read(line.modem(), buffer, sizeof buffer)) > 0) {
      text_.append(buffer, static_cast<std::size_t>(n));
    }
    mark = text_.size();
  }
  testing_support::SocatLine& line;
  std::string text_;
  std::size_t mark = 0;
};

// The same download on a serial line (socat's pty pair, the carrier from a
// carrier file, no modem: /NU): the board lends the device itself to ftx.bat.
TEST(FilesE2eTest, ZmodemDownloadOverASerialLine) {
  SKIP_WITHOUT_LRZSZ();
  if (!testing_support::SocatLine::Available()) GTEST_SKIP() << "socat is not installed";
  testing_support::SocatLine line;
  ASSERT_TRUE(line.ok()) << "socat made no pty pair";
  const std::string carrier = line.dir() + "/carrier";
  TransferBoard board("COM_PORT=1\r\nCOM1_DEVICE=" + line.board_device() +
                      "\r\nCOM_CARRIER_FILE=" + carrier + "\r\nBAUD_RATE=38400\r\n");
  PtyProcess veko(VEKO_BINARY, {"/RU", "/NU"}, board.dir.path());
  ASSERT_TRUE(veko.started()) << veko.start_error();
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  line.ModemSends("\r\nRING\r\n");  // as a Hayes modem reports a call
  ASSERT_TRUE(console.Expect("RING:  Waiting for CARRIER"));
  std::ofstream(carrier).put('\n');
  ModemEnd modem(line);
  ASSERT_TRUE(modem.Answer("First name:  ", "alan\r"));
  ASSERT_TRUE(modem.Answer(" Last name:  ", "turing\r"));
  ASSERT_TRUE(modem.Answer("  Password:  ", "enigma\r"));
  ASSERT_TRUE(modem.Answer("Quit (ESC)", "f\r"));
  ASSERT_TRUE(modem.Answer("Statistics, Quit (ESC)", "d\r"));
  ASSERT_TRUE(modem.Answer("Enter file name, List (CR), Quit (ESC)", "big.bin\r"));
  ASSERT_TRUE(modem.Answer("Enter protocol number, List (CR), Quit (ESC)", "1\r"));
  ASSERT_TRUE(modem.Expect("DOWNLOAD IN PROGRESS - Press ^X to Cancel"));
  EXPECT_EQ(RunOnModem(line.modem(), {"/usr/bin/rz", "--binary", "--quiet"}, board.caller_dir,
                       kTransferWait),
            0);
  // As over the telnet modem, the board's first lines after the transfer
  // can go to the closing rz: the board's own screen tells when it is back.
  ASSERT_TRUE(console.Expect("DOWNLOAD COMPLETE", kTransferWait)) << veko.ScreenText();
  ASSERT_TRUE(console.Expect("Statistics, Quit (ESC)"));
  std::ifstream got(board.caller_dir + "/BIG.BIN", std::ios::binary);
  const std::string received((std::istreambuf_iterator<char>(got)),
                             std::istreambuf_iterator<char>());
  EXPECT_EQ(received.size(), board.download.size());
  EXPECT_TRUE(received == board.download) << "the download differs";

  // The caller leaves, typing each answer once the board's screen shows it
  // asked for it.
  const std::pair<const char*, const char*> leaving[] = {
      {"q\r", "Quit (ESC)"}, {"q\r", "Log off (y/N)?"}, {"y\r", "Thanks for calling!"}};
  for (const auto& [keys, next] : leaving) {
    modem.Skip();
    line.ModemSends(keys);
    ASSERT_TRUE(console.Expect(next));
  }
  std::filesystem::remove(carrier);
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
  EXPECT_EQ(board.StoredUser().downloads, 1);
}

}  // namespace
