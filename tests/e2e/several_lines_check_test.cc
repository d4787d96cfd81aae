// The checker of the several-lines load test finds each kind of loss in the
// stored files: a board that kept everything (the load test's own starting
// board and its journal) is damaged in one way per case.
#include "several_lines_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "several_lines_board.h"
#include "testing/test_board.h"

namespace several_lines {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

Post AnotherPost(std::int32_t number) {
  Post p;
  p.tag = "C01-P0001";
  p.author = "Anna C01N001";
  p.to_name = "All";
  p.subject = "Subject C01-P0001";
  p.lines = {"Tag C01-P0001 by Anna C01N001"};
  p.number = number;
  return p;
}

TEST(SeveralLinesCheck, FindsEachLossInTheStoredFiles) {
  using Damage = std::function<void(const fs::path& board, Journal& journal)>;
  struct Case {
    const char* what;
    Damage damage;
    int Findings::*counter;
  };
  const Case cases[] = {
      {"a user's record gone", [](const fs::path& b, Journal&) { Write(b / "user.log", ""); },
       &Findings::users_lost},
      {"a user stored twice",
       [](const fs::path& b, Journal&) {
         Write(b / "user.log", Read(b / "user.log") + Read(b / "user.log"));
       },
       &Findings::users_twice},
      {"a post lost", [](const fs::path&, Journal& j) { j.posts.push_back(AnotherPost(2)); },
       &Findings::posts_lost},
      {"a number told to two posts",
       [](const fs::path&, Journal& j) { j.posts.push_back(AnotherPost(1)); },
       &Findings::numbers_told_twice},
      {"a post under another number", [](const fs::path&, Journal& j) { j.posts[0].number = 7; },
       &Findings::numbers_wrong},
      {"a text overwritten",
       [](const fs::path& b, Journal&) {
         std::string text = Read(b / "main.msg");
         text.replace(78, 6, "Line 9");
         Write(b / "main.msg", text);
       },
       &Findings::texts_damaged},
      {"a reply count raised",
       [](const fs::path& b, Journal&) {
         std::string header = Read(b / "main.hdr");
         header[214] = 1;
         Write(b / "main.hdr", header);
       },
       &Findings::replies_miscounted},
      {"a notice naming another message",
       [](const fs::path& b, Journal&) {
         fs::create_directories(b / "waiting");
         Write(b / "waiting" / "ABCD1234.wtg",
               "\r\nGroup:  MAIN\r\n   No:  1\r\n From:  Anna C01N001\r\n Date:  Today\r\n\r\n"
               "Tag C01-M0001 by Anna C01N001\r\n");
       },
       &Findings::notices_wrong},
      {"a NODE.LOG line lost",
       [](const fs::path&, Journal& j) {
         Call call;
         call.person = "Olaf Seed";
         call.answered = call.logged_on = call.completed = true;
         j.calls.push_back(call);
       },
       &Findings::node_lines_lost},
      {"an upload lost",
       [](const fs::path&, Journal& j) {
         j.uploads.push_back(
             {"C01U001.TXT", "Load test file C01U001", "Olaf Seed", "x", true, true});
       },
       &Findings::uploads_lost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TestBoard t;
    const fs::path board = t.dir() / "board";
    Journal journal = PrepareBoard(board, VEKO_SOURCE_DIR);
    const Findings kept = Check(board, journal);
    ASSERT_TRUE(kept.problems.empty()) << kept.problems.front();
    c.damage(board, journal);
    const Findings found = Check(board, journal);
    EXPECT_EQ(found.*c.counter, 1);
    EXPECT_FALSE(found.problems.empty());
  }
}

TEST(SeveralLinesCheck, HoldsCallLogAgainstTheCallsAnswered) {
  testing_support::TestBoard t;
  const fs::path board = t.dir() / "board";
  Journal journal = PrepareBoard(board, VEKO_SOURCE_DIR);
  Call call;
  call.person = "Olaf Seed";
  call.answered = true;
  call.trouble = "hung up";
  journal.calls.push_back(call);
  Write(board / "call.log", "1\r\n");
  const Findings counted = Check(board, journal);
  EXPECT_EQ(counted.calls, 1);
  EXPECT_EQ(counted.call_log, 1);
  Write(board / "call.log", "0\r\n");
  const Findings lost = Check(board, journal);
  EXPECT_EQ(lost.call_log, 0);
  EXPECT_FALSE(lost.problems.empty());
}

}  // namespace
}  // namespace several_lines
