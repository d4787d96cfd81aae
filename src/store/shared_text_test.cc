// The shared text files: an append with the new file's header, an append
// that waited on a file deleted meanwhile going into the file that has the
// name now, a lock given up, and the removal of a file only as its reader saw it.
#include "store/shared_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/file_lock.h"
#include "testing/test_board.h"

namespace store {
namespace {

using testing_support::TestBoard;

TextFiles Shared(TestBoard& t, std::function<bool(std::string_view)> ask = {}) {
  return {t.board().os.files, t.clock(), true, platform::LockRetry{}, std::move(ask), {}};
}

// Another line holding the whole file, on an open file of its own.
struct Holder {
  explicit Holder(const std::filesystem::path& path)
      : fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    platform::TryLock(fd, platform::LockKind::kExclusive, platform::kWholeFile, lock);
  }
  ~Holder() { Release(); }
  void Release() {
    lock.Release();
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fd;
  platform::FileLock lock;
};

TEST(AppendShared, TheHeaderGoesFirstOnlyIntoANewFile) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "/SH" : "one line");
    TestBoard t(shared ? "/RU /SH" : "/RU");
    const TextFiles files = TextFilesOf(t.board());
    EXPECT_EQ(AppendShared(files, "files.lst", "one\r\n", "HEAD\r\n"), 0);
    EXPECT_EQ(AppendShared(files, "files.lst", "two\r\n", "HEAD\r\n"), 0);
    EXPECT_EQ(t.ReadFile("files.lst"), "HEAD\r\none\r\ntwo\r\n");
    EXPECT_EQ(AppendShared(files, "nodir\\files.lst", "x\r\n"), 53);
    EXPECT_EQ(AppendShared(files, "..\\outside.txt", "x\r\n"), 64);
  }
}

TEST(AppendShared, AWaitForAFileDeletedMeanwhileEndsInTheNewFile) {
  TestBoard t("/RU /SH");
  t.WriteFile("notes.wtg", "read already\r\n");
  Holder other(t.dir() / "notes.wtg");
  ASSERT_TRUE(other.lock.held());
  int asked = 0;
  const TextFiles files = Shared(t, [&](std::string_view question) {
    EXPECT_EQ(question, "NOTES.WTG file locked:  try again");
    ++asked;
    // The holder deletes the file (its reader saw it all) and lets go.
    std::filesystem::remove(t.dir() / "notes.wtg");
    other.Release();
    return true;
  });
  EXPECT_EQ(AppendShared(files, "notes.wtg", "new notice\r\n"), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(t.ReadFile("notes.wtg"), "new notice\r\n");
}

TEST(AppendShared, ALockGivenUpStoresNothing) {
  TestBoard t("/RU /SH");
  t.WriteFile("notes.wtg", "kept\r\n");
  Holder other(t.dir() / "notes.wtg");
  EXPECT_EQ(AppendShared(Shared(t, [](std::string_view) { return false; }), "notes.wtg", "x\r\n"),
            platform::kLockRefused);
  // And with nobody to ask.
  EXPECT_EQ(AppendShared(Shared(t), "notes.wtg", "x\r\n"), platform::kLockRefused);
  other.Release();
  EXPECT_EQ(t.ReadFile("notes.wtg"), "kept\r\n");
}

TEST(RemoveIfUnchanged, OnlyWhatTheReaderSaw) {
  TestBoard t("/RU /SH");
  const TextFiles files = Shared(t);
  t.WriteFile("mail.wtg", "seen\r\n");
  EXPECT_FALSE(RemoveIfUnchanged(files, "mail.wtg", -1));  // never shown
  EXPECT_TRUE(t.Exists("mail.wtg"));
  ASSERT_EQ(AppendShared(files, "mail.wtg", "came since\r\n"), 0);
  EXPECT_FALSE(RemoveIfUnchanged(files, "mail.wtg", 6));
  EXPECT_EQ(t.ReadFile("mail.wtg"), "seen\r\ncame since\r\n");
  EXPECT_TRUE(RemoveIfUnchanged(files, "mail.wtg", 18));
  EXPECT_FALSE(t.Exists("mail.wtg"));
  EXPECT_FALSE(RemoveIfUnchanged(files, "mail.wtg", 18));  // missing
}

}  // namespace
}  // namespace store
