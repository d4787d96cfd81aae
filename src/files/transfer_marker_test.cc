#include "files/transfer_marker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "testing/test_board.h"

namespace files {
namespace {

using testing_support::TestBoard;

TEST(TransferMarker, LaidOnlyInADirectoryTheBoardCanWrite) {
  TestBoard t;
  std::filesystem::create_directories(t.dir() / "UP");
  t.WriteFile("afile", "x");
  EXPECT_TRUE(LayMarker(t.board().os.files, ""));
  EXPECT_TRUE(t.Exists("VEKO.TMP"));
  EXPECT_TRUE(LayMarker(t.board().os.files, "up\\"));  // found case-blind
  EXPECT_TRUE(t.Exists("UP/VEKO.TMP"));
  EXPECT_EQ(std::filesystem::file_size(t.dir() / "UP" / "VEKO.TMP"), 0u);
  EXPECT_FALSE(LayMarker(t.board().os.files, "missing\\"));
  EXPECT_FALSE(LayMarker(t.board().os.files, "afile\\"));
  EXPECT_FALSE(LayMarker(t.board().os.files, "..\\"));
  std::filesystem::permissions(
      t.dir() / "UP", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::filesystem::remove(t.dir() / "UP" / "VEKO.TMP");
  if (::geteuid() != 0) {  // root writes anyway
    EXPECT_FALSE(LayMarker(t.board().os.files, "UP\\"));
  }
  std::filesystem::permissions(t.dir() / "UP", std::filesystem::perms::owner_all);
}

TEST(TransferMarker, LeftAndCleared) {
  TestBoard t;
  ASSERT_TRUE(LayMarker(t.board().os.files, ""));
  EXPECT_TRUE(MarkerLeft(t.board().os.files, ""));
  ClearMarker(t.board().os.files, "");
  EXPECT_FALSE(MarkerLeft(t.board().os.files, ""));
}

}  // namespace
}  // namespace files
