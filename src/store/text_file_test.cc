// The text-file opener (missing files, bad names and paths, the error-context
// code 64, the /SH lock retry against a second process holding the file) and
// the small file services: the directory probe, the backup rename, the size
// and existence tests and the free space.
#include "store/text_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/run_control.h"
#include "modem/call_log.h"
#include "testing/test_board.h"

namespace store {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::TestBoard;

std::string ReadAll(platform::TextFile& file) {
  std::string all, line;
  while (file.ReadLine(line)) all += line + "|";
  return all;
}

TEST(OpenTextFile, ModesReadRewriteAndAppend) {
  TestBoard t;
  core::Board& b = t.board();
  t.WriteFile("NOTES.TXT", "one\r\ntwo\r\n");
  {
    platform::TextFile file = OpenTextFile(b, "notes.txt", store::OpenMode::kAppend);
    ASSERT_TRUE(b.errors.file_ok);
    file.WriteLine("three");
  }
  platform::TextFile in = OpenTextFile(b, "notes.txt", store::OpenMode::kInput);
  EXPECT_EQ(ReadAll(in), "one|two|three|");
  {
    platform::TextFile file = OpenTextFile(b, "notes.txt", store::OpenMode::kOutput);
    file.WriteLine("fresh");
  }
  EXPECT_EQ(t.ReadFile("NOTES.TXT"), "fresh\r\n");
}

TEST(OpenTextFile, FailuresAndTheContextCode) {
  TestBoard t;
  core::Board& b = t.board();
  t.WriteFile("plain.txt", "x");
  struct Case {
    const char* name;
    OpenMode mode;
    int error;  // 0: silent without a context code
  };
  const Case cases[] = {
      {"missing.txt", OpenMode::kInput, 0},            // File not found is never reported
      {"nodir\\new.txt", OpenMode::kOutput, 0},        // a missing directory reads as missing
      {"..\\outside.txt", OpenMode::kInput, 64},       // Bad file name
      {"plain.txt\\inner.txt", OpenMode::kInput, 76},  // Path not found
  };
  for (const Case& c : cases) {
    b.errors.context = 0;
    if (c.error == 0) {
      EXPECT_NO_THROW(OpenTextFile(b, c.name, c.mode)) << c.name;
    } else {
      try {
        OpenTextFile(b, c.name, c.mode);
        ADD_FAILURE() << c.name << " was not reported";
      } catch (const core::BoardError& error) {
        EXPECT_EQ(error.number(), c.error) << c.name;
      }
    }
    EXPECT_FALSE(b.errors.file_ok) << c.name;

    b.errors.context = 64;  // the caller expects a bad name or path
    platform::TextFile file = OpenTextFile(b, c.name, c.mode);
    EXPECT_FALSE(b.errors.file_ok) << c.name;
    EXPECT_FALSE(file.is_open()) << c.name;
    EXPECT_EQ(b.errors.context, c.error == 0 ? 64 : 1) << c.name;
  }
  EXPECT_FALSE(t.Exists("nodir"));
  EXPECT_THAT(t.NodeLog(), IsEmpty());
}

// A second program holding an exclusive lock on a board file, through
// util-linux flock(1), which locks with flock(2) as the board does.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& path) : path_(path) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);  // its own group, so that the sleep goes with it
      ::execlp("flock", "flock", path.c_str(), "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setpgid(pid_, pid_);
    // Wait until the lock is really held.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    for (int i = 0; i < 500 && fd >= 0; ++i) {
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        held_ = true;
        break;
      }
      ::flock(fd, LOCK_UN);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd >= 0) ::close(fd);
  }
  ~LockHolder() { Release(); }

  bool held() const { return held_; }
  // Returns once the lock is really free: the sleep that shares flock's
  // descriptor may outlive flock's own exit by a moment.
  void Release() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    for (int i = 0; i < 500 && fd >= 0; ++i) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd >= 0) ::close(fd);
  }

 private:
  std::filesystem::path path_;
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST(LockRetry, RetriesUntilTheOtherProgramLetsGo) {
  TestBoard t("/RU /SH");
  t.LogOnForTest();
  t.WriteFile("CALL.LOG", "41\r\n");
  LockHolder other(t.dir() / "CALL.LOG");
  ASSERT_TRUE(other.held());
  t.board().call.call_number = 41;
  t.dialogue()
      .Expect("CALL.LOG file locked:  try again (y/N)?  ")
      .Type("y\r")
      .Expect("CALL.LOG file locked:  try again (y/N)?  ")
      .Do([&] { other.Release(); })
      .Type("y\r");
  EXPECT_EQ(t.RunStep([&] { modem::CallLogFile(t.board(), modem::CallLogMode::kCountCall); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_TRUE(t.board().errors.file_ok);
  EXPECT_EQ(t.ReadFile("CALL.LOG"), "42\r\n");
  EXPECT_THAT(t.NodeLog(), ElementsAre("CALL.LOG file locked:  retried access",
                                       "CALL.LOG file locked:  retried access"));
}

TEST(LockRetry, NoGivesUpAndLeavesTheFile) {
  TestBoard t("/RU /SH");
  t.LogOnForTest();
  t.WriteFile("CALL.LOG", "41\r\n");
  LockHolder other(t.dir() / "CALL.LOG");
  ASSERT_TRUE(other.held());
  t.dialogue().Expect("CALL.LOG file locked:  try again (y/N)?  ").Type("n\r");
  platform::TextFile file;
  EXPECT_EQ(t.RunStep([&] { file = OpenTextFile(t.board(), "call.log", OpenMode::kOutput); }), -1);
  EXPECT_FALSE(t.board().errors.file_ok);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(t.ReadFile("CALL.LOG"), "41\r\n");  // not emptied while another program has it
  EXPECT_THAT(t.NodeLog(), ElementsAre("CALL.LOG file locked:  retry aborted"));

  // Reading is shared, and without /SH nobody's lock is asked for.
  EXPECT_NO_THROW(file = OpenTextFile(t.board(), "call.log", store::OpenMode::kInput));
  EXPECT_TRUE(t.board().errors.file_ok);
  t.board().switches = core::Switches("/RU");
  file = OpenTextFile(t.board(), "call.log", store::OpenMode::kAppend);
  EXPECT_TRUE(t.board().errors.file_ok);
}

TEST(FileServices, ProbeDirectory) {
  TestBoard t;
  std::filesystem::create_directories(t.dir() / "UP");
  t.WriteFile("afile", "x");
  EXPECT_TRUE(ProbeDirectory(t.board().os.files, ""));
  EXPECT_TRUE(t.Exists("VEKO.TMP"));
  EXPECT_TRUE(ProbeDirectory(t.board().os.files, "up\\"));  // found case-blind
  EXPECT_TRUE(t.Exists("UP/VEKO.TMP"));
  EXPECT_EQ(std::filesystem::file_size(t.dir() / "UP" / "VEKO.TMP"), 0u);
  EXPECT_FALSE(ProbeDirectory(t.board().os.files, "missing\\"));
  EXPECT_FALSE(ProbeDirectory(t.board().os.files, "afile\\"));
  EXPECT_FALSE(ProbeDirectory(t.board().os.files, "..\\"));
  std::filesystem::permissions(t.dir() / "UP", std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_exec);
  std::filesystem::remove(t.dir() / "UP" / "VEKO.TMP");
  if (::geteuid() != 0) {  // root writes anyway
    EXPECT_FALSE(ProbeDirectory(t.board().os.files, "UP\\"));
  }
  std::filesystem::permissions(t.dir() / "UP", std::filesystem::perms::owner_all);
}

TEST(FileServices, RenameToBackup) {
  TestBoard t;
  t.WriteFile("USER.LOG", "new");
  t.WriteFile("user.bak", "old");
  RenameToBackup(t.board().os.files, "user", "log");
  EXPECT_FALSE(t.Exists("user.log"));
  EXPECT_EQ(t.ReadFile("user.bak"), "new");

  RenameToBackup(t.board().os.files, "user", "log");  // nothing to rename: not an error
  EXPECT_FALSE(t.Exists("user.bak"));
}

TEST(FileServices, ExistsAndSize) {
  TestBoard t;
  t.WriteFile("EMPTY.TXT", "");
  t.WriteFile("FIVE.TXT", "12345");
  EXPECT_TRUE(FileExists(t.board(), "five.txt"));
  EXPECT_FALSE(FileExists(t.board(), "none.txt"));
  EXPECT_FALSE(FileExists(t.board(), "..\\five.txt"));  // a bad name is simply not there
  EXPECT_EQ(t.board().errors.context, 0);

  EXPECT_EQ(FileSize(t.board().os.files, "five.txt"), 5);
  EXPECT_EQ(FileSize(t.board().os.files, "empty.txt"), 0);
  EXPECT_FALSE(t.Exists("EMPTY.TXT"));  // an empty file is removed
  EXPECT_EQ(FileSize(t.board().os.files, "none.txt"), 0);
  EXPECT_FALSE(t.Exists("none.txt"));  // and a missing one is not made
}

TEST(FileServices, FreeDiskSpaceIsCappedAt32Bits) {
  TestBoard t;
  for (const char* path : {"", "C:\\UP\\", "c:", "files\\"}) {
    const std::uint64_t free = FreeDiskSpace(t.board().os.files, path);
    EXPECT_GT(free, 0u) << path;
    EXPECT_LE(free, 2147483647u) << path;
  }
}

}  // namespace
}  // namespace store
