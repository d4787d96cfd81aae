// What the network keeps between runs: NETWORK.DAT read back as written
// (and read over lines it does not know), NETWORK.DUP appended and rebuilt,
// and <group>.ftn with its records found by number and its clean-up.
#include "echo/network_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "echo/identity_file.h"
#include "testing/network_fixture.h"

namespace echo {
namespace {

using ::testing::ElementsAre;
using testing_support::NetworkFixture;

TEST(NetworkState, ReadBackAsWrittenAndOverWhatItDoesNotKnow) {
  NetworkState state;
  state.counter.last = 0x1a2b3c4d;
  state.scanned = {{"general", 57}, {"netmail", 3}};
  state.pending = NetworkState::Pending{"/srv/board/out bound/00c80001.out", {{"general", 60}}};
  const std::string text = EncodeState(state);
  EXPECT_EQ(text,
            "MSGID 1a2b3c4d\r\nSCANNED general 57\r\nSCANNED netmail 3\r\n"
            "PENDING /srv/board/out bound/00c80001.out\r\nPENDING_SCANNED general 60\r\n");
  EXPECT_EQ(DecodeState(text), state);
  const NetworkState odd = DecodeState(
      "FUTURE thing\nSCANNED general\nSCANNED x -4\nSCANNED ok 9\nPENDING_SCANNED a 1\n");
  EXPECT_EQ(odd.scanned, (std::map<std::string, std::int32_t>{{"ok", 9}}));
  EXPECT_FALSE(odd.pending);

  NetworkFixture net;
  NetworkState loaded;
  loaded.counter.last = 7;
  ASSERT_EQ(LoadState(net.dir() / "none.dat", loaded), 0);
  EXPECT_EQ(loaded, NetworkState{});
  ASSERT_EQ(SaveState(net.dir() / "network.dat", state), 0);
  ASSERT_EQ(LoadState(net.dir() / "network.dat", loaded), 0);
  EXPECT_EQ(loaded, state);
}

TEST(DupeFile, KeysSurviveTheRunAndATornRecordIsMended) {
  NetworkFixture net;
  const std::filesystem::path path = net.dir() / "dupes";
  {
    DupeFile file(path);
    file.Load();
    file.Add(1);
    file.Add(2);
    file.Add(2);
    ASSERT_EQ(file.Flush(), 0);
  }
  EXPECT_EQ(NetworkFixture::Read(path).size(), 16u);
  // A run killed in its append leaves part of a record.
  NetworkFixture::Write(path, NetworkFixture::Read(path) + "abc");
  DupeFile file(path);
  file.Load();
  EXPECT_TRUE(file.Contains(1));
  EXPECT_TRUE(file.Contains(2));
  file.Add(3);
  ASSERT_EQ(file.Flush(), 0);
  EXPECT_EQ(NetworkFixture::Read(path).size(), 24u);
  DupeFile again(path);
  again.Load();
  EXPECT_EQ(again.history().size(), 3u);
}

TEST(IdentityFile, FoundByNumberFromTheGroupsLowestAndCleanedUpBelowIt) {
  NetworkFixture net;
  const std::filesystem::path path = net.dir() / "general.ftn";
  const std::string long_id = "<" + std::string(100, 'x') + "@gateway> 1234abcd";
  {
    IdentityFile file = IdentityFile::Open(path);
    EXPECT_TRUE(file.Save({5, false, "2:200/100 00000001", "", ""}, 3));
    EXPECT_TRUE(file.Save({9, true, long_id, "2:200/100 00000001", "2:300/7.1"}, 3));
    EXPECT_FALSE(file.Save({2, false, "2:200/100 00000002", "", ""}, 1));  // below its first
    EXPECT_FALSE(file.Load(4));
    EXPECT_FALSE(file.Load(100));
    ASSERT_TRUE(file.Load(9));
    EXPECT_EQ(file.Load(9)->msgid, StoredId(long_id));
    EXPECT_EQ(StoredId(long_id).size(), 80u);
    EXPECT_EQ(file.Load(9)->origin, "2:300/7.1");
    EXPECT_TRUE(file.Load(9)->from_network);
    std::vector<std::int32_t> numbers;
    for (const Identity& i : file.All()) numbers.push_back(i.number);
    EXPECT_THAT(numbers, ElementsAre(5, 9));
  }
  EXPECT_EQ(NetworkFixture::Read(path).size(), 7u * kIdentitySize);  // 3 to 9
  ASSERT_EQ(CompactIdentityFile(path, 6), 0);
  EXPECT_EQ(NetworkFixture::Read(path).size(), 4u * kIdentitySize);  // 6 to 9
  IdentityFile file = IdentityFile::Open(path);
  EXPECT_FALSE(file.Load(5));
  ASSERT_TRUE(file.Load(9));
  EXPECT_EQ(file.Load(9)->reply, "2:200/100 00000001");
  EXPECT_TRUE(file.Save({10, false, "2:200/100 00000003", "", ""}, 1));
  EXPECT_EQ(file.Load(10)->msgid, "2:200/100 00000003");
}

}  // namespace
}  // namespace echo
