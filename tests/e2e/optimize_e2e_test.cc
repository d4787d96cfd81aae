// The real veko binary scrolling a group in its daily maintenance, killed
// with SIGKILL at the writes, syncs, renames and removals of the scroll (the
// kill injected by strace at the n-th call of that system call), then
// started again: the group comes out scrolled once, byte for byte, nothing
// lost or twice, and the board reaches READY.
//
// The test takes an even sample of the kill points; with
// VEKO_ALL_KILL_POINTS=1 in the environment it takes every one
// (bench/group_scroll_crash.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "messages/group_fixture.h"
#include "testing/pty_process.h"

namespace {

using e2e::BoardDir;
using e2e::kWait;
using testing_support::PtyOptions;
using testing_support::PtyProcess;

constexpr const char* kStrace = "/usr/bin/strace";
constexpr const char* kSyscalls =
    "trace=pwrite64,ftruncate,fsync,rename,renameat,renameat2,unlink,unlinkat";
constexpr int kSample = 6;

const std::vector<std::pair<std::string, long>> kReaders = {
    {"AAAA0001", 0}, {"BBBB0002", 210}, {"DDDD0004", 225}, {"EEEE0005", 300}};

messages::fixture::GroupBytes OldGroup() {
  return messages::fixture::Group(100, 20, 201, kReaders);
}
messages::fixture::GroupBytes NewGroup() {
  return messages::fixture::Group(76, 20, 225, {kReaders[2], kReaders[3]});
}

// A board due for its maintenance (OPTIMIZE.LOG holds an old date) whose
// MAIN group of 100 messages is at the limit.
void Prepare(const BoardDir& dir) {
  const auto g = OldGroup();
  dir.Write("main.hdr", g.hdr);
  dir.Write("main.msg", g.msg);
  dir.Write("main.ptr", g.ptr);
  dir.Write("main.bak", "stale");
  dir.Write("optimize.log", "01-01-1990\r\n");
}

PtyOptions Traced() {
  PtyOptions options;
  options.environment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});  // no leak check under ptrace
  return options;
}

struct KillPoint {
  std::string syscall;
  int ordinal = 0;  // the n-th call of that system call in the run
  std::string line;
};

// The kill points of one whole run: the calls that touch the scroll's files.
std::vector<KillPoint> FindKillPoints(const std::string& trace) {
  std::vector<KillPoint> points;
  std::map<std::string, int> seen;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t paren = line.find('(');
    if (paren == std::string::npos) continue;
    const std::string name = line.substr(0, paren);
    const int ordinal = ++seen[name];
    for (const char* file : {"main.hdn", "main.msn", "main.ptn", "main.scr", "main.bak"}) {
      if (line.find(file) != std::string::npos) {
        points.push_back({name, ordinal, line.substr(0, 80)});
        break;
      }
    }
  }
  return points;
}

// Starts the board, quits at READY; the exit code.
int StartAndQuit(const BoardDir& dir, const std::string& program,
                 const std::vector<std::string>& args, const PtyOptions& options = {}) {
  PtyProcess veko(program, args, dir.path(), options);
  EXPECT_TRUE(veko.started()) << veko.start_error();
  if (!veko.WaitFor("Local (CR), Quit (ESC)", kWait)) {
    ADD_FAILURE() << veko.ScreenText();
    return veko.WaitExit(1);
  }
  veko.Send("\x1b");
  return veko.WaitExit(kWait);
}

// The NODE.LOG lines of the last run.
std::vector<std::string> LastRun(const BoardDir& dir) {
  const std::vector<std::string> all = e2e::NodeLogLines(dir.Read("node.log"));
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].find("Run started") != std::string::npos) start = i;
  }
  return {all.begin() + static_cast<std::ptrdiff_t>(start), all.end()};
}

TEST(OptimizeE2eTest, AScrollKilledAtItsWritesAndRenamesIsFinishedOrUndoneByTheNextStart) {
  if (!std::filesystem::exists(kStrace)) GTEST_SKIP() << "strace is not installed";
  if (std::system((std::string(kStrace) + " -qq -o /dev/null -e trace=none /bin/true").c_str()) !=
      0) {
    GTEST_SKIP() << "strace may not trace here (ptrace not permitted)";
  }

  std::vector<KillPoint> points;
  {
    BoardDir dir;
    Prepare(dir);
    const std::string trace = dir.path() + "/strace.out";
    ASSERT_EQ(
        StartAndQuit(dir, kStrace, {"-y", "-qq", "-o", trace, "-e", kSyscalls, VEKO_BINARY, "/RU"},
                     Traced()),
        1);
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    points = FindKillPoints(text.str());
    EXPECT_EQ(dir.Read("main.hdr"), NewGroup().hdr);
  }
  ASSERT_GE(points.size(), 12u) << "the scroll's writes, syncs and renames were not seen";

  const bool all = std::getenv("VEKO_ALL_KILL_POINTS") != nullptr;
  std::vector<KillPoint> chosen;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::size_t n = points.size();
    if (all || i * kSample / n != (i + 1) * kSample / n || i + 1 == n) chosen.push_back(points[i]);
  }

  int before_commit = 0, after_commit = 0;
  for (const KillPoint& point : chosen) {
    SCOPED_TRACE("killed at " + point.syscall + " #" + std::to_string(point.ordinal) + ": " +
                 point.line);
    BoardDir dir;
    Prepare(dir);
    const std::string inject =
        "inject=" + point.syscall + ":signal=KILL:when=" + std::to_string(point.ordinal);
    {
      PtyProcess killed(kStrace, {"-qq", "-o", "/dev/null", "-e", inject, VEKO_BINARY, "/RU"},
                        dir.path(), Traced());
      ASSERT_TRUE(killed.started()) << killed.start_error();
      EXPECT_EQ(killed.WaitExit(kWait * 2), 128 + 9) << killed.ScreenText();
    }
    const bool committed = dir.Exists("main.scr");
    if (!committed) {
      // Before the commit the old files are untouched.
      const auto old_group = OldGroup();
      EXPECT_TRUE(dir.Read("main.hdr") == old_group.hdr);
      EXPECT_TRUE(dir.Read("main.msg") == old_group.msg);
      EXPECT_TRUE(dir.Read("main.ptr") == old_group.ptr);
    }

    // The next start-up: a group left old is scrolled now, a committed one is
    // finished and then checks OK; either way it is scrolled exactly once.
    EXPECT_EQ(StartAndQuit(dir, VEKO_BINARY, {"/RU"}), 1);
    const std::vector<std::string> log = LastRun(dir);
    EXPECT_GE(e2e::FindLine(log, committed ? "MAIN checks OK" : "Scrolled MAIN"), 0)
        << e2e::Joined(log);
    EXPECT_GE(e2e::FindLine(log, "ON LINE:  Optimization complete"), 0) << e2e::Joined(log);
    const auto new_group = NewGroup();
    EXPECT_TRUE(dir.Read("main.hdr") == new_group.hdr) << "header file";
    EXPECT_TRUE(dir.Read("main.msg") == new_group.msg) << "text file";
    EXPECT_TRUE(dir.Read("main.ptr") == new_group.ptr) << "pointer file";
    for (const char* leftover : {"main.hdn", "main.msn", "main.ptn", "main.scr", "main.bak"}) {
      EXPECT_FALSE(dir.Exists(leftover)) << leftover;
    }
    ++(committed ? after_commit : before_commit);
  }
  EXPECT_GT(before_commit, 0);
  EXPECT_GT(after_commit, 0);
  std::printf("%zu of %zu kill points: %d before the commit, %d after\n", chosen.size(),
              points.size(), before_commit, after_commit);
}

}  // namespace
