#include "users/user_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/test_board.h"
#include "users/current_user.h"
#include "users/password_hash.h"
#include "users/user_log_fixture.h"

namespace users {
namespace {

using fixture::User;
using testing::HasSubstr;

// A file as the rebuild leaves it, plus a user appended since:
//   A block 1-4, B 5, J 6, Z 7, then the tail.
class UserSearchTest : public testing::Test {
 protected:
  void SetUp() override {
    records_ = {
        User("1st", "Digit", "d"),                      // 1: a digit initial lives in the A block
        User("Adam", "Ant", "a1"),                      // 2
        User("Alice", "Cooper", "x", -1, "AC1"),        // 3: deleted
        User("alice", "cooper", "x", 0, "AC2"),         // 4: the same name, active
        User("Bob", "Brown", "b"),                      // 5
        User("John", "Smith", HashPassword("Secret")),  // 6
        User("Zoe", "Zed", "z"),                        // 7
        User("Mary", "Moved", "m"),                     // 8: appended after the rebuild
    };
    t_.WriteFile("USER.LOG", fixture::Bytes(records_));
    std::vector<int> entries = {1, 5};
    while (entries.size() < 10) entries.push_back(6);  // C to I empty, J at 6
    while (entries.size() < 26) entries.push_back(7);  // K to Z at 7
    t_.WriteFile("INDEX.LOG", fixture::IndexText(entries));
  }

  testing_support::TestBoard t_;
  std::vector<core::UserRecord> records_;
};

TEST_F(UserSearchTest, FindsCaseBlindInTheBlockAndTheTail) {
  struct Case {
    const char* first;
    const char* last;
    const char* password;
    int number;
    bool rehash;
  };
  const Case cases[] = {
      {"JOHN", "SMITH", "secret", 6, false},
      {"john", "smith", "SECRET", 6, false},
      {"john", "smith", "wrong", 0, false},
      {"John", "Smith ", "Secret", 0, false},  // blanks count
      {"ADAM", "ANT", "A1", 2, true},          // a plain password from an older file
      {"1ST", "digit", "d", 1, true},
      {"Alice", "Cooper", "x", 4, true},  // the deleted record 3 never matches
      {"bob", "brown", "b", 5, true},
      {"zoe", "zed", "z", 7, true},
      {"Mary", "Moved", "m", 8, true},  // found by the tail scan
      {"Nobody", "Here", "n", 0, false},
  };
  for (const Case& c : cases) {
    const FoundUser found =
        FindUser(t_.board(), c.first, c.last, c.password, SearchDisplay::kQuiet);
    EXPECT_EQ(found.number, c.number) << c.first << " " << c.last;
    EXPECT_EQ(found.needs_rehash, c.rehash) << c.first << " " << c.last;
    EXPECT_EQ(t_.board().call.user_number, c.number);
    if (c.number > 0) {
      EXPECT_EQ(t_.board().call.user.user_id,
                records_[static_cast<std::size_t>(c.number - 1)].user_id);
    } else {
      EXPECT_EQ(t_.board().call.user.first_name, "Unregistered");
      EXPECT_EQ(t_.board().call.user.user_id, "00000000");
    }
  }
  EXPECT_EQ(t_.console().transcript(), "");  // quiet: nothing shown
}

TEST(UserFileTest, ARecordWithoutAPasswordIsFoundByNameAtTheConsoleOnly) {
  testing_support::TestBoard t;
  t.WriteFile("USER.LOG", fixture::Bytes({User("Demo", "SysOp", "")}));
  for (const bool local : {false, true}) {
    t.board().call.local_mode = local;
    const FoundUser found = FindUser(t.board(), "demo", "sysop", "Chosen", SearchDisplay::kQuiet);
    EXPECT_EQ(found.number, local ? 1 : 0) << (local ? "at the console" : "from the line");
    EXPECT_EQ(found.needs_rehash, local);
  }
}

// A caller who guesses must not learn from the time the answer takes
// whether a name has an account: every search to its end costs one digest.
TEST_F(UserSearchTest, AWrongGuessCostsOneDigestWhetherOrNotTheNameExists) {
  // Record 9: a second John Smith, hashed with the first one's salt, as the log-on makes it.
  records_.push_back(User("John", "Smith", HashPassword("Other", records_[5].password)));
  // Records 10 and 11: two accounts of one name from before the salts were shared.
  records_.push_back(User("Ann", "Twin", HashPassword("one")));
  records_.push_back(User("Ann", "Twin", HashPassword("two")));
  t_.WriteFile("USER.LOG", fixture::Bytes(records_));
  struct Case {
    const char* what;
    const char* first;
    const char* last;
    const char* password;
    int number;
    long digests;
  };
  const Case cases[] = {
      {"an unknown name", "John", "Smyth", "wrong", 0, 1},
      {"an unknown initial", "Quentin", "Nobody", "wrong", 0, 1},
      {"a known name, wrong password", "Zoe", "Zed", "wrong", 0, 1},
      {"a plain password, wrong", "Adam", "Ant", "wrong", 0, 1},
      {"a deleted record beside an active one", "Alice", "Cooper", "wrong", 0, 1},
      {"two accounts of a name, wrong password", "John", "Smith", "wrong", 0, 1},
      {"two accounts of a name, the second's password", "John", "Smith", "other", 9, 1},
      {"two salts of one name: one digest each", "Ann", "Twin", "wrong", 0, 2},
  };
  for (const Case& c : cases) {
    const long before = PasswordDigestCount();
    const FoundUser found = FindUser(t_.board(), c.first, c.last, c.password);
    EXPECT_EQ(found.number, c.number) << c.what;
    EXPECT_EQ(PasswordDigestCount() - before, c.digests) << c.what;
  }
  // What the log-on needs to bring the name's accounts onto one salt.
  FoundUser found = FindUser(t_.board(), "Ann", "Twin", "two", SearchDisplay::kQuiet);
  EXPECT_EQ(found.number, 11);
  EXPECT_TRUE(found.needs_rehash);
  EXPECT_EQ(found.name_hash, records_[9].password);
  found = FindUser(t_.board(), "John", "Smith", "other", SearchDisplay::kQuiet);
  EXPECT_FALSE(found.needs_rehash);
  EXPECT_EQ(FindUser(t_.board(), "Newcomer", "Smith", "x", SearchDisplay::kQuiet).name_hash, "");
  // The digest comes before the first dot: a search the caller stops with
  // ESC has cost it too, whatever the name.
  for (const char* last : {"Smith", "Smyth"}) {
    t_.console().Type("\x1b");
    const long before = PasswordDigestCount();
    EXPECT_EQ(FindUser(t_.board(), "John", last, "secret").number, 0);
    EXPECT_EQ(PasswordDigestCount() - before, 1);
  }
}

TEST_F(UserSearchTest, ShowsTheCountAndADotPerRecordExamined) {
  FindUser(t_.board(), "Bob", "Brown", "b");
  // start 4: record 5 is the first examined and matches.
  EXPECT_EQ(t_.console().transcript(), "\nChecking 8 users..." + std::string(1, '.') + "\n");
  t_.console().ClearTranscript();
  FindUser(t_.board(), "Bob", "Nobody", "b");
  // records 5, 6, 7 (end marker reached: on to the tail at 7), 7 again, 8.
  EXPECT_EQ(t_.console().transcript(), "\nChecking 8 users..." + std::string(4, '.') + "\n");
}

TEST_F(UserSearchTest, EscapeStopsTheSearch) {
  t_.console().Type("\x1b");
  const FoundUser found = FindUser(t_.board(), "Bob", "Brown", "b");
  EXPECT_EQ(found.number, 0);
  EXPECT_EQ(t_.board().call.user_number, 0);
}

TEST_F(UserSearchTest, WithoutIndexLogOrWithOneForAnotherFileTheWholeFileIsSearched) {
  std::filesystem::remove(t_.dir() / "INDEX.LOG");
  EXPECT_EQ(FindUser(t_.board(), "bob", "brown", "b", SearchDisplay::kQuiet).number, 5);
  EXPECT_EQ(FindUser(t_.board(), "Mary", "Moved", "m", SearchDisplay::kQuiet).number, 8);
  std::vector<int> stale(26, 1);
  stale[25] = 40;  // blocks past the end of this USER.LOG
  t_.WriteFile("INDEX.LOG", fixture::IndexText(stale));
  EXPECT_EQ(FindUser(t_.board(), "Zoe", "Zed", "z", SearchDisplay::kQuiet).number, 7);
}

TEST(UserFileTest, EmptyOrMissingFileAnnouncesNoUsers) {
  testing_support::TestBoard t;
  const FoundUser found = FindUser(t.board(), "Any", "One", "pw");
  EXPECT_EQ(found.number, 0);
  EXPECT_EQ(t.console().transcript(), "\nChecking 0 users...\n");
  EXPECT_TRUE(t.Exists("user.log"));  // created empty
  EXPECT_EQ(t.ReadFile("user.log"), "");
}

TEST_F(UserSearchTest, SaveWritesBackAndAMoveAppendsAndDeletesTheOldSlot) {
  ASSERT_EQ(FindUser(t_.board(), "john", "smith", "secret", SearchDisplay::kQuiet).number, 6);
  core::CallState& call = t_.board().call;
  call.user.times_on = 7;
  SaveCurrentUser(t_.board(), false);
  EXPECT_EQ(fixture::Records(t_.ReadFile("USER.LOG"))[5].times_on, 7);

  call.user.first_name = "Kevin";  // a new initial: the user moves to the end
  SaveCurrentUser(t_.board(), true);
  EXPECT_EQ(call.user_number, 9);
  const auto records = fixture::Records(t_.ReadFile("USER.LOG"));
  ASSERT_EQ(records.size(), 9u);
  EXPECT_EQ(records[5].deleted, -1);
  EXPECT_EQ(records[8].deleted, 0);
  EXPECT_EQ(records[8].first_name, "Kevin");
  EXPECT_EQ(records[8].user_id, records[5].user_id);
  EXPECT_EQ(FindUser(t_.board(), "KEVIN", "smith", "secret", SearchDisplay::kQuiet).number, 9);
  EXPECT_EQ(FindUser(t_.board(), "John", "Smith", "secret", SearchDisplay::kQuiet).number, 0);
}

TEST(UserFileTest, ReservedBytesAndUnknownFieldsSurviveAReadAndWrite) {
  testing_support::TestBoard t;
  std::string bytes = fixture::Bytes({User("Ann", "Lee")});
  for (int i = 175; i < 200; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
  bytes += "xyz";  // a partial record at the end is not counted
  t.WriteFile("USER.LOG", bytes);
  UserLog log = OpenUserLog(t.board());
  EXPECT_EQ(log.count(), 1);
  log.Write(1, log.Read(1));
  log.Close();
  EXPECT_EQ(t.ReadFile("USER.LOG"), bytes);
}

TEST(UserFileTest, StatusTags) {
  struct Case {
    std::int16_t deleted, access, security;
    const char* shown;
  };
  const Case cases[] = {
      {0, 60, 10, "\n"},
      {-1, 60, 10, " (Deleted)\n"},
      {0, 0, 999, " (Locked out) (SysOp)\n"},
      {-1, 0, 998, " (Deleted) (Locked out) (CoSysOp)\n"},
      {0, 60, 997, " (Super User)\n"},
      {0, 60, 996, " (Preferred User)\n"},
      {0, 60, 995, " (Visiting SysOp)\n"},
      {0, 60, 994, "\n"},
      {0, 60, -1, " (Net User)\n"},
  };
  for (const Case& c : cases) {
    testing_support::TestBoard t;
    core::UserRecord r = User("Ann", "Lee");
    r.deleted = c.deleted;
    r.access_level = c.access;
    r.security_level = c.security;
    ShowUserTags(t.board(), r);
    EXPECT_EQ(t.console().transcript(), c.shown) << c.security;
  }
}

}  // namespace
}  // namespace users
