#include "users/user_maintenance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "testing/test_board.h"
#include "users/current_user.h"
#include "users/user_log_fixture.h"

namespace users {
namespace {

using fixture::User;
using testing::Contains;
using testing::ElementsAre;

std::vector<std::string> Split(const std::string& bytes) {
  std::vector<std::string> records;
  for (std::size_t at = 0; at + kUserRecordSize <= bytes.size(); at += kUserRecordSize) {
    records.push_back(bytes.substr(at, kUserRecordSize));
  }
  return records;
}

std::string Join(const std::vector<std::string>& records) {
  std::string bytes;
  for (const std::string& r : records) bytes += r;
  return bytes;
}

// The key as the exchange sort compares it, worked out on its own here.
std::string Key(const std::string& record) {
  auto name = [&](std::size_t offset) {
    std::string field = record.substr(offset, 26);
    field = field.substr(0, field.find('\r'));
    for (char& c : field)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return field;
  };
  return name(12) + " " + name(38);
}

// The reference: one pass per letter over the file, then the exchange sort
// over the whole file, two records at a time, equal keys never exchanged.
std::string RebuildAndBubbleSort(const std::string& bytes) {
  std::vector<std::string> in = Split(bytes), out;
  for (int letter = 1; letter <= 26; ++letter) {
    for (const std::string& r : in) {
      const bool deleted = r[2] == '\xFF' && r[3] == '\xFF';
      if (!deleted &&
          RebuildBlock(
              DecodeUserRecord(reinterpret_cast<const unsigned char*>(r.data())).first_name) ==
              letter) {
        out.push_back(r);
      }
    }
  }
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
      if (Key(out[i]) > Key(out[i + 1])) {
        std::swap(out[i], out[i + 1]);
        exchanged = true;
      }
    }
  }
  return Join(out);
}

TEST(UserMaintenanceTest, BlocksOfInitials) {
  struct Case {
    const char* first;
    int block;
  };
  const Case cases[] = {{"Adam", 1},
                        {"adam", 1},
                        {"bob", 2},
                        {"Zed", 26},
                        {"zed", 26},
                        {"", 1},
                        {"1st", 1},
                        {" lead", 1},
                        {"@home", 1},
                        {"[x", 26},
                        {"~tilde", 26},
                        {"\x82"
                         "bert",
                         26},
                        {"\xFF", 26}};
  for (const Case& c : cases) EXPECT_EQ(RebuildBlock(c.first), c.block) << c.first;
}

TEST(UserMaintenanceTest, RebuildOfACapitalAAndASmallB) {
  testing_support::TestBoard t;
  const std::string old_log = fixture::Bytes({User("bea", "Two"), User("Al", "One")});
  t.WriteFile("USER.LOG", old_log);
  t.WriteFile("INDEX.LOG", "old index\r\n");
  t.WriteFile("USER.BAK", "older backup");
  RebuildUserIndex(t.board());

  EXPECT_THAT(fixture::Names(t.ReadFile("USER.LOG")), ElementsAre("Al One", "bea Two"));
  std::vector<int> expected = {1, 2};
  expected.resize(26, 3);
  EXPECT_EQ(t.ReadFile("INDEX.LOG"), fixture::IndexText(expected));
  EXPECT_EQ(t.ReadFile("INDEX.LOG").substr(0, 9), "1\r\n2\r\n3\r\n");
  EXPECT_EQ(t.ReadFile("USER.BAK"), old_log);
  EXPECT_EQ(t.ReadFile("INDEX.BAK"), "old index\r\n");
  EXPECT_EQ(t.console().transcript(), "\nUpdating INDEX.LOG..." + std::string(26, '.') + "\n");
  EXPECT_THAT(t.NodeLog(), Contains("Updated INDEX.LOG"));
  for (const char* leftover : {"user.new", "index.new", "user.tmp"})
    EXPECT_FALSE(t.Exists(leftover));
}

TEST(UserMaintenanceTest, RebuildDropsDeletedUsersAndTheirMailUnlessTheyMoved) {
  testing_support::TestBoard t;
  t.WriteFile("USER.LOG", fixture::Bytes({
                              User("Carl", "Gone", "pw", -1, "CGPG1111"),
                              User("Dora", "Old", "pw", -1, "DOPM2222"),  // the old slot of a move
                              User("Eve", "Stays", "pw", 0, "ESPS3333"),
                              User("Mora", "Old", "pw", 0, "DOPM2222"),
                          }));
  t.WriteFile("WAITING/CGPG1111.WTG", "mail\r\n");
  t.WriteFile("WAITING/DOPM2222.WTG", "mail\r\n");
  t.WriteFile("WAITING/ESPS3333.WTG", "mail\r\n");
  RebuildUserIndex(t.board());
  EXPECT_THAT(fixture::Names(t.ReadFile("USER.LOG")), ElementsAre("Eve Stays", "Mora Old"));
  EXPECT_FALSE(t.Exists("waiting/CGPG1111.WTG"));
  EXPECT_TRUE(t.Exists("waiting/DOPM2222.WTG"));
  EXPECT_TRUE(t.Exists("waiting/ESPS3333.WTG"));
}

TEST(UserMaintenanceTest, SortKeepsEqualNamesInTheirOrderAndLogsTheCount) {
  testing_support::TestBoard t;
  t.WriteFile(
      "USER.LOG",
      fixture::Bytes({User("Bob", "Ray", "pw", 0, "B1"), User("ann", "Lee"),
                      User("BOB", "RAY", "pw", 0, "B2"), User("bob", "ray", "pw", 0, "B3"),
                      User("bob", "Adams", "pw", 0, "B4"), User("Bo", "Zed", "pw", 0, "B5")}));
  RebuildUserIndex(t.board());
  t.console().ClearTranscript();
  SortUserLog(t.board());
  std::vector<std::string> ids;
  for (const core::UserRecord& r : fixture::Records(t.ReadFile("USER.LOG"))) {
    ids.push_back(r.user_id);
  }
  // "BO ZED" < "BOB ADAMS" < "BOB RAY" (three of them, in their order).
  EXPECT_THAT(ids, ElementsAre("aID", "B5", "B4", "B1", "B2", "B3"));
  EXPECT_THAT(t.console().transcript(), testing::StartsWith("\nSorting USER.LOG..."));
  EXPECT_THAT(t.NodeLog(), Contains("Sorted USER.LOG"));
  EXPECT_THAT(t.NodeLog(), Contains("6 user(s) indexed and sorted"));
}

TEST(UserMaintenanceTest, NothingHappensWithoutUserLog) {
  testing_support::TestBoard t;
  RebuildUserIndex(t.board());
  SortUserLog(t.board());
  EXPECT_FALSE(t.Exists("user.log"));
  EXPECT_FALSE(t.Exists("index.log"));
  EXPECT_EQ(t.console().transcript(), "");
}

// Initials outside A to Z stay in the A and Z blocks: the block sort gives
// the whole-file exchange sort's order, and every user is found afterwards.
TEST(UserMaintenanceTest, RebuildAndSortMatchTheExchangeSortAndLoseNobody) {
  const std::vector<std::string> firsts = {"adam",
                                           "Adam",
                                           "ADAM",
                                           "al",
                                           "bob",
                                           "Bea",
                                           "mary",
                                           "Mary",
                                           "yves",
                                           "zed",
                                           "Zoe",
                                           "1st",
                                           "9lives",
                                           "",
                                           " blank",
                                           "~tilde",
                                           "[brk",
                                           "\x82"
                                           "bert",
                                           "_under",
                                           "@at"};
  const std::vector<std::string> lasts = {"smith", "Smith", "jones", "", "o'neil", "Zz"};
  std::mt19937 random(1994);
  std::vector<core::UserRecord> records;
  for (int i = 0; i < 300; ++i) {
    core::UserRecord r = User(firsts[random() % firsts.size()], lasts[random() % lasts.size()],
                              "p" + std::to_string(i), random() % 10 == 0 ? -1 : 0,
                              "ID" + std::to_string(random() % 400));
    r.times_on = i;
    records.push_back(r);
  }
  testing_support::TestBoard t;
  const std::string old_log = fixture::Bytes(records);
  t.WriteFile("USER.LOG", old_log);
  RebuildUserIndex(t.board());
  SortUserLog(t.board());
  const std::string sorted = t.ReadFile("USER.LOG");
  EXPECT_EQ(sorted, RebuildAndBubbleSort(old_log));

  int active = 0;
  for (const core::UserRecord& r : records) {
    if (r.deleted != 0) continue;
    ++active;
    const FoundUser found =
        FindUser(t.board(), r.first_name, r.last_name, r.password, SearchDisplay::kQuiet);
    ASSERT_GT(found.number, 0) << "lost: [" << r.first_name << "] [" << r.last_name << "]";
    EXPECT_EQ(found.record.times_on, r.times_on);
  }
  EXPECT_EQ(static_cast<int>(sorted.size()), active * kUserRecordSize);
}

}  // namespace
}  // namespace users
