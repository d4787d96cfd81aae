// The text-file opener (missing files, bad names and paths, the error-context
// code 64, the /SH lock retry against another open file holding the lock) and
// the small file services: the directory probe, the backup rename, the size
// and existence tests and the free space.
#include "store/text_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/run_control.h"
#include "platform/file_lock.h"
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

// Another line holding a board file: the exclusive lock of an open file of
// its own, of the kind the opener takes (two open files of one process
// conflict like two processes).
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) {
      platform::TryLock(fd_, platform::LockKind::kExclusive, platform::kWholeFile, lock_);
    }
  }
  ~LockHolder() { Release(); }

  bool held() const { return lock_.held(); }
  void Release() {
    lock_.Release();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  platform::FileLock lock_;
};

constexpr double kRound = platform::LockRetry{}.give_up_after;

// The round of the retry runs out before anyone is asked; "y" begins
// another round, and each answer is logged.
TEST(LockRetry, AFullRoundThenTheQuestionThenAnotherRound) {
  TestBoard t("/RU /SH");
  t.LogOnForTest();
  t.WriteFile("NOTES.TXT", "one\r\n");
  LockHolder other(t.dir() / "NOTES.TXT");
  ASSERT_TRUE(other.held());
  const double start = t.clock().Monotonic();
  std::vector<double> asked;
  t.dialogue()
      .Expect("NOTES.TXT file locked:  try again (y/N)?  ")
      .Do([&] { asked.push_back(t.clock().Monotonic() - start); })
      .Type("y\r")
      .Expect("NOTES.TXT file locked:  try again (y/N)?  ")
      .Do([&] {
        asked.push_back(t.clock().Monotonic() - start);
        other.Release();
      })
      .Type("y\r");
  platform::TextFile file;
  EXPECT_EQ(t.RunStep([&] { file = OpenTextFile(t.board(), "notes.txt", OpenMode::kAppend); }), -1);
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_TRUE(t.board().errors.file_ok);
  EXPECT_TRUE(file.is_open());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_GE(asked[0], kRound);
  EXPECT_GE(asked[1] - asked[0], kRound);
  EXPECT_THAT(t.NodeLog(), ElementsAre("NOTES.TXT file locked:  retried access",
                                       "NOTES.TXT file locked:  retried access"));
}

// A lock let go within the round is simply had: nobody is asked anything.
TEST(LockRetry, ALockLetGoWithinTheRoundAsksNothing) {
  TestBoard t("/RU /SH");
  t.LogOnForTest();
  t.WriteFile("NOTES.TXT", "one\r\n");
  LockHolder other(t.dir() / "NOTES.TXT");
  t.dialogue().Wait(kRound / 10).Do([&] { other.Release(); });
  const double start = t.clock().Monotonic();
  platform::TextFile file;
  EXPECT_EQ(t.RunStep([&] { file = OpenTextFile(t.board(), "notes.txt", OpenMode::kOutput); }), -1);
  EXPECT_TRUE(t.board().errors.file_ok);
  EXPECT_LT(t.clock().Monotonic() - start, kRound);
  EXPECT_EQ(t.console().transcript(), "");
  EXPECT_THAT(t.NodeLog(), IsEmpty());
  file.WriteLine("two");
  file.Close();
  EXPECT_EQ(t.ReadFile("NOTES.TXT"), "two\r\n");
}

// Nobody is asked while nobody can answer: at start-up and READY (nobody on
// line) and while a call is being answered (the caller is not admitted
// yet). After the round the open gives up as a "no" would.
TEST(LockRetry, NobodyIsAskedWhoCannotAnswer) {
  for (const bool answering : {false, true}) {
    SCOPED_TRACE(answering ? "answering a call" : "nobody on line");
    TestBoard t("/RU /SH");
    if (answering) {
      t.LogOnForTest(false);
      t.board().call.admitted = false;
    }
    t.WriteFile("NOTES.TXT", "one\r\n");
    LockHolder other(t.dir() / "NOTES.TXT");
    const double start = t.clock().Monotonic();
    platform::TextFile file;
    EXPECT_EQ(t.RunStep([&] { file = OpenTextFile(t.board(), "notes.txt", OpenMode::kOutput); }),
              -1);
    EXPECT_GE(t.clock().Monotonic() - start, kRound);
    EXPECT_FALSE(t.board().errors.file_ok);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(t.console().transcript(), "");
    EXPECT_EQ(t.port().sent(), "");
    EXPECT_EQ(t.ReadFile("NOTES.TXT"), "one\r\n");
    EXPECT_THAT(t.NodeLog(), ElementsAre("NOTES.TXT file locked:  retry aborted"));
  }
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
  EXPECT_NO_THROW(file = OpenTextFile(t.board(), "call.log", OpenMode::kInput));
  EXPECT_TRUE(t.board().errors.file_ok);
  t.board().switches = core::Switches("/RU");
  file = OpenTextFile(t.board(), "call.log", OpenMode::kAppend);
  EXPECT_TRUE(t.board().errors.file_ok);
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
