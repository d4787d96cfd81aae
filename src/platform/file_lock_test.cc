// The locks shared by the lines of one board directory: what makes them the
// open-file-description kind (another descriptor closed keeps the lock, two
// opens in one process conflict, a forked child conflicts, a killed holder
// holds nothing), shared against exclusive, records against appends, the
// bounded retry and the board-wide lock.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/fakes.h"
#include "testing/test_board.h"

namespace platform {
namespace {

using testing_support::FakeClock;

// A board file opened as often as a test needs, each open a description of
// its own; every descriptor is closed at the end.
class SharedFile {
 public:
  SharedFile() : path_(board_.dir() / "user.log") {
    board_.WriteFile("user.log", std::string(10 * 200, ' '));
  }
  ~SharedFile() {
    for (int fd : fds_) ::close(fd);
  }
  int Open() {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    fds_.push_back(fd);
    return fd;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  testing_support::TestBoard board_;
  std::filesystem::path path_;
  std::vector<int> fds_;
};

int Try(int fd, LockKind kind, ByteRange range) {
  FileLock lock;
  return TryLock(fd, kind, range, lock);
}

// The same try from a forked child with an open of its own, as another line
// would make it: its result.
int TryInChild(const std::filesystem::path& path, LockKind kind, ByteRange range) {
  const std::string name = path.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    ::_exit(fd < 0 ? 99 : Try(fd, kind, range));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileLock, ClosingAnotherDescriptorOfTheFileKeepsTheLock) {
  SharedFile file;
  const int holder = file.Open();
  FileLock lock;
  ASSERT_EQ(TryLock(holder, LockKind::kExclusive, RecordRange(3, 200), lock), 0);
  // A quick second open of the same file for a read, closed again: a classic
  // POSIX lock of this process would be gone now, for every other process.
  ::close(::open(file.path().c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(TryInChild(file.path(), LockKind::kShared, RecordRange(3, 200)), kLockRefused);
  EXPECT_TRUE(WouldConflict(file.Open(), LockKind::kShared, RecordRange(3, 200)));
  lock.Release();
  EXPECT_EQ(TryInChild(file.path(), LockKind::kShared, RecordRange(3, 200)), 0);
}

TEST(FileLock, TwoOpensInOneProcessConflictAsTwoProcessesWould) {
  SharedFile file;
  const int a = file.Open(), b = file.Open();
  struct Case {
    LockKind held, wanted;
    ByteRange held_range, wanted_range;
    bool refused;
  };
  const Case cases[] = {
      {LockKind::kShared, LockKind::kShared, RecordRange(2, 200), RecordRange(2, 200), false},
      {LockKind::kShared, LockKind::kExclusive, RecordRange(2, 200), RecordRange(2, 200), true},
      {LockKind::kExclusive, LockKind::kShared, RecordRange(2, 200), RecordRange(2, 200), true},
      {LockKind::kExclusive, LockKind::kExclusive, RecordRange(2, 200), RecordRange(3, 200), false},
      {LockKind::kExclusive, LockKind::kExclusive, RecordRange(2, 200), RecordRange(1, 200), false},
      {LockKind::kShared, LockKind::kExclusive, kWholeFile, RecordRange(7, 200), true},
      {LockKind::kExclusive, LockKind::kShared, RecordRange(10, 200), kWholeFile, true},
  };
  for (const Case& c : cases) {
    FileLock held;
    ASSERT_EQ(TryLock(a, c.held, c.held_range, held), 0);
    EXPECT_EQ(Try(b, c.wanted, c.wanted_range), c.refused ? kLockRefused : 0)
        << c.held_range.start << "+" << c.held_range.length << " against " << c.wanted_range.start
        << "+" << c.wanted_range.length;
  }
  // The same description never conflicts with itself: its lock is converted.
  FileLock lock;
  ASSERT_EQ(TryLock(a, LockKind::kShared, RecordRange(2, 200), lock), 0);
  EXPECT_EQ(TryLock(a, LockKind::kExclusive, RecordRange(2, 200), lock), 0);
  EXPECT_EQ(Try(b, LockKind::kShared, RecordRange(2, 200)), kLockRefused);
}

TEST(FileLock, AConversionThatIsRefusedKeepsTheLockAsItWas) {
  SharedFile file;
  const int a = file.Open(), b = file.Open(), c = file.Open();
  FileLock mine, theirs;
  ASSERT_EQ(TryLock(a, LockKind::kShared, kWholeFile, mine), 0);
  ASSERT_EQ(TryLock(b, LockKind::kShared, kWholeFile, theirs), 0);
  EXPECT_EQ(TryLock(a, LockKind::kExclusive, kWholeFile, mine), kLockRefused);
  EXPECT_TRUE(mine.held());
  theirs.Release();
  EXPECT_EQ(Try(c, LockKind::kExclusive, kWholeFile), kLockRefused);  // still shared by `a`
}

TEST(FileLock, AppendLocksQueueUpWhileTheRecordsBeforeTheEndStayFree) {
  SharedFile file;
  const int a = file.Open(), b = file.Open();
  FileLock append;
  std::int64_t length = -1;
  ASSERT_EQ(TryLockAppend(a, append, &length), 0);
  EXPECT_EQ(length, 2000);
  // The holder appends a record; the next appender still waits for it.
  ASSERT_EQ(::pwrite(a, std::string(200, 'x').data(), 200, length), 200);
  FileLock next;
  EXPECT_EQ(TryLockAppend(b, next), kLockRefused);
  EXPECT_EQ(Try(b, LockKind::kExclusive, RecordRange(11, 200)), kLockRefused);  // the new record
  EXPECT_EQ(Try(b, LockKind::kExclusive, RecordRange(10, 200)), 0);             // an old one
  append.Release();  // gives back all it took, however far the file grew
  ASSERT_EQ(TryLockAppend(b, next, &length), 0);
  EXPECT_EQ(length, 2200);
}

TEST(FileLock, AForkedChildConflictsWithTheParentsLock) {
  SharedFile file;
  FileLock lock;
  ASSERT_EQ(TryLock(file.Open(), LockKind::kExclusive, RecordRange(1, 200), lock), 0);
  EXPECT_EQ(TryInChild(file.path(), LockKind::kShared, RecordRange(1, 200)), kLockRefused);
  EXPECT_EQ(TryInChild(file.path(), LockKind::kShared, RecordRange(2, 200)), 0);
}

TEST(FileLock, ALockIsGoneWhenItsHolderIsKilled) {
  SharedFile file;
  const std::string path = file.path();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    FileLock lock;
    const char taken = TryLock(fd, LockKind::kExclusive, kWholeFile, lock) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &taken, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char taken = 0;
  ASSERT_EQ(::read(ready[0], &taken, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(taken, 'y');
  const int fd = file.Open();
  EXPECT_EQ(Try(fd, LockKind::kShared, RecordRange(5, 200)), kLockRefused);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(Try(fd, LockKind::kExclusive, kWholeFile), 0);
}

TEST(FileLock, AGuardGivesItsLockBackWhenItGoesOrMoves) {
  SharedFile file;
  const int a = file.Open(), b = file.Open();
  {
    FileLock moved;
    {
      FileLock first;
      ASSERT_EQ(TryLock(a, LockKind::kExclusive, RecordRange(4, 200), first), 0);
      moved = std::move(first);
      EXPECT_FALSE(first.held());
    }
    EXPECT_EQ(Try(b, LockKind::kShared, RecordRange(4, 200)), kLockRefused);
    // Taking another range with the same guard gives the first one back.
    ASSERT_EQ(TryLock(a, LockKind::kExclusive, RecordRange(6, 200), moved), 0);
    EXPECT_EQ(Try(b, LockKind::kShared, RecordRange(4, 200)), 0);
    EXPECT_EQ(Try(b, LockKind::kShared, RecordRange(6, 200)), kLockRefused);
  }
  EXPECT_EQ(Try(b, LockKind::kExclusive, kWholeFile), 0);
}

TEST(RetryRefused, ARefusalIsTriedAgainWithGrowingPausesUntilTheBound) {
  FakeClock clock;
  std::vector<double> tries;
  const double start = clock.Monotonic();
  const LockRetry retry{2.0, 1, 50};
  const int result = RetryRefused(clock, retry, [&] {
    tries.push_back(clock.Monotonic() - start);
    return kLockRefused;
  });
  EXPECT_EQ(result, kLockRefused);
  ASSERT_GE(tries.size(), 3u);
  // Pauses of 1, 2, 4 ... 50 ms: about 45 tries in two seconds, none at once.
  EXPECT_LT(tries.size(), 60u);
  for (std::size_t i = 1; i < tries.size(); ++i) EXPECT_GT(tries[i], tries[i - 1]);
  EXPECT_NEAR(tries[1] - tries[0], 0.001, 1e-9);
  EXPECT_NEAR(tries[2] - tries[1], 0.002, 1e-9);
  EXPECT_NEAR(tries[tries.size() - 2] - tries[tries.size() - 3], 0.050, 1e-9);
  // The round ends at its bound: the last try comes at it, not past it.
  EXPECT_NEAR(tries.back(), 2.0, 0.0015);
}

TEST(RetryRefused, TheRoundEndsAtTheFirstTryThatIsNotRefused) {
  FakeClock clock;
  struct Case {
    std::vector<int> results;
    int expected;
    std::size_t tries;
  };
  const Case cases[] = {
      {{0}, 0, 1},
      {{kLockRefused, kLockRefused, 0}, 0, 3},
      {{kLockRefused, 61}, 61, 2},  // another error ends the round at once
  };
  for (const Case& c : cases) {
    std::size_t tried = 0;
    EXPECT_EQ(RetryRefused(clock, LockRetry{}, [&] { return c.results[tried++]; }), c.expected);
    EXPECT_EQ(tried, c.tries);
  }
}

TEST(BoardLock, LinesShareItAndTheDailyRunTakesItOnlyFromAnIdleBoard) {
  testing_support::TestBoard board;
  const std::filesystem::path path = board.dir() / "veko.lck";
  BoardLock line1, line2, daily;
  ASSERT_EQ(line1.Open(path), 0);
  ASSERT_EQ(line2.Open(path), 0);
  ASSERT_EQ(daily.Open(path), 0);
  EXPECT_EQ(line1.TryShared(), 0);
  EXPECT_EQ(line2.TryShared(), 0);
  EXPECT_EQ(daily.TryExclusive(), kLockRefused);  // postponed: callers are on
  line1.Release();
  EXPECT_EQ(daily.TryExclusive(), kLockRefused);
  line2.Close();
  EXPECT_EQ(daily.TryExclusive(), 0);
  EXPECT_EQ(line1.TryShared(), kLockRefused);  // no call is answered meanwhile
  daily.Release();
  EXPECT_EQ(line1.TryShared(), 0);
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace platform
