// The daily maintenance of the real veko binary on a copy of the demo board:
// run on demand with --maintenance (once, without taking a call, and not
// while the board holds its line), and day after day at the first start-up
// (the days made by faketime), where the demo's DAILY.BAT leaves dated
// backups, the last 7 kept, that restore the board's files byte for byte.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/sharing_state.h"
#include "demo_board.h"
#include "e2e_support.h"
#include "platform/file_lock.h"
#include "testing/pty_process.h"

namespace {

using e2e::BoardDir;
using e2e::kWait;
using e2e::OutputCursor;
using testing_support::PtyOptions;
using testing_support::PtyProcess;

namespace fs = std::filesystem;

constexpr char kFaketime[] = "/usr/bin/faketime";

// The files DAILY.BAT backs up, as they are now: every file of the board
// directory by its path, but for those it leaves out.
std::map<std::string, std::string> DataFiles(const BoardDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& [name, bytes] : e2e::FilesBelow(dir.path())) {
    if (name.rfind("bak/", 0) == 0) continue;
    const std::string lower = [&] {
      std::string text = name;
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return text;
    }();
    const bool kept =
        lower == "user.log" || lower == "index.log" || lower == "call.log" ||
        lower.ends_with("files.lst") || lower.rfind("waiting/", 0) == 0 ||
        (lower.find('/') == std::string::npos &&
         (lower.ends_with(".hdr") || lower.ends_with(".msg") || lower.ends_with(".ptr") ||
          lower.ends_with(".rsp") || lower.ends_with(".ini")));
    if (kept) files[name] = bytes;
  }
  return files;
}

std::map<std::string, std::string> Backup(const BoardDir& dir, const std::string& day) {
  std::map<std::string, std::string> files;
  for (const auto& [name, bytes] : e2e::FilesBelow(fs::path(dir.path()) / "bak" / day))
    files[name] = bytes;
  return files;
}

std::vector<std::string> BackupFolders(const BoardDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(dir.path()) / "bak")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Today(const char* format) {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, format, std::localtime(&now));
  return text;
}

TEST(DailyBackupE2eTest, MaintenanceOnDemandRunsOnceAndEndsWithoutACall) {
  BoardDir dir;
  const int port = e2e::UnusedTcpPort();
  e2e::CopyDemoBoard(dir, port);
  dir.Write("optimize.log", Today("%m-%d-%Y") + "\r\n");  // today's maintenance is done

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const auto before = DataFiles(dir);
    PtyProcess veko(VEKO_BINARY, {"--maintenance"}, dir.path());
    ASSERT_TRUE(veko.started()) << veko.start_error();
    OutputCursor console(veko);
    ASSERT_TRUE(console.Expect("Going off hook"));
    ASSERT_TRUE(console.Expect("Running DAILY.BAT... "));
    ASSERT_TRUE(console.Expect("Sorting USER.LOG..."));
    ASSERT_TRUE(console.Expect("Initializing..."));
    EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
    EXPECT_EQ(veko.Transcript().find("Local (CR), Quit (ESC)"), std::string::npos)
        << "a call was awaited";
    // The second backup of the day takes the place of the first.
    EXPECT_EQ(BackupFolders(dir), std::vector<std::string>{Today("%Y-%m-%d")});
    EXPECT_EQ(Backup(dir, Today("%Y-%m-%d")), before);
  }
  const std::vector<std::string> log = e2e::NodeLogLines(dir.Read("node.log"));
  int from = 0;
  for (int run = 1; run <= 2; ++run) {
    for (const char* line :
         {"OFF LINE:  Optimizing system", "Today's start-up switches are:", "/OP", "Ran DAILY.BAT",
          "Updated INDEX.LOG", "ON LINE:  Optimization complete", "Run completed"}) {
      from = e2e::FindLine(log, line, from);
      ASSERT_GE(from, 0) << "run " << run << ": " << line << "\n" << e2e::Joined(log);
    }
  }

  // Not beside a line of a board of several in its call (here the test holds
  // the board-wide lock as that line does): postponed at once, nothing touched.
  {
    fs::remove_all(fs::path(dir.path()) / "bak");
    platform::BoardLock line_in_a_call;
    ASSERT_EQ(line_in_a_call.Open(fs::path(dir.path()) / core::kBoardLockFile), 0);
    ASSERT_EQ(line_in_a_call.TryShared(), 0);
    const e2e::CommandResult postponed =
        e2e::RunCommand(VEKO_BINARY, {"--maintenance"}, dir.path());
    EXPECT_EQ(postponed.exit_code, 1);
    EXPECT_FALSE(dir.Exists("bak"));
    EXPECT_GE(e2e::FindLine(e2e::NodeLogLines(dir.Read("node.log")),
                            "Daily maintenance postponed: other lines still in a call", from),
              0);
  }

  // Not beside a board that holds the line: nothing is touched.
  PtyProcess board(VEKO_BINARY, {"/RU"}, dir.path());
  ASSERT_TRUE(board.started()) << board.start_error();
  ASSERT_TRUE(board.WaitFor("Local (CR), Quit (ESC)", kWait)) << board.ScreenText();
  fs::remove_all(fs::path(dir.path()) / "bak");
  const e2e::CommandResult refused = e2e::RunCommand(VEKO_BINARY, {"--maintenance"}, dir.path());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("veko: the maintenance did not run to its end"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(dir.Exists("bak"));
  board.Send("\x1b");
  EXPECT_EQ(board.WaitExit(kWait), 1);
}

TEST(DailyBackupE2eTest, EachDayADatedBackupTheLastSevenKeptEachRestoringByteForByte) {
  if (!fs::exists(kFaketime)) GTEST_SKIP() << "faketime is not installed";
  BoardDir dir;
  e2e::CopyDemoBoard(dir, e2e::UnusedTcpPort());
  dir.Write("optimize.log", "02-28-2027\r\n");
  PtyOptions options;
  // libfaketime is preloaded before the sanitizers' run-time; the timers keep the true clock.
  options.environment = {{"ASAN_OPTIONS", "verify_asan_link_order=0"},
                         {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}};

  std::map<std::string, std::map<std::string, std::string>>
      taken;  // each day's files before its run
  for (int day = 1; day <= 8; ++day) {
    const std::string date = "2027-03-0" + std::to_string(day);
    SCOPED_TRACE(date);
    dir.Write("1.RSP",
              "answers of day " + std::to_string(day) + "\r\n");  // the board changes daily
    taken[date] = DataFiles(dir);
    PtyProcess veko(kFaketime, {date + " 08:00:00", VEKO_BINARY, "/RU"}, dir.path(), options);
    ASSERT_TRUE(veko.started()) << veko.start_error();
    OutputCursor console(veko);
    ASSERT_TRUE(console.Expect("Running DAILY.BAT... "));
    ASSERT_TRUE(console.Answer("Local (CR), Quit (ESC)", "\x1b"));
    ASSERT_EQ(veko.WaitExit(kWait), 1) << veko.ScreenText();
    EXPECT_EQ(Backup(dir, date), taken[date]);
  }
  const std::vector<std::string> kept = BackupFolders(dir);
  EXPECT_EQ(kept, (std::vector<std::string>{"2027-03-02", "2027-03-03", "2027-03-04", "2027-03-05",
                                            "2027-03-06", "2027-03-07", "2027-03-08"}));

  // The README's restore, with the board stopped: the files of that day back.
  const fs::path board = dir.path();
  fs::remove(board / "USER.LOG");
  dir.Write("MAIN.HDR", "damaged");
  dir.Write("1.RSP", "");
  const e2e::CommandResult restored =
      e2e::RunCommand("/bin/sh", {"-c", "cp -Rp bak/2027-03-05/. ."}, dir.path());
  ASSERT_EQ(restored.exit_code, 0) << restored.err;
  for (const auto& [name, bytes] : taken["2027-03-05"]) {
    EXPECT_TRUE(dir.Read(name) == bytes) << name << " is not as it was";
  }
  EXPECT_EQ(dir.Read("1.RSP"), "answers of day 5\r\n");
}

}  // namespace
