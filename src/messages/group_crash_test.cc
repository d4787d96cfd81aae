// Posts of one line killed at every write while another line of the same
// board posts into the same group: every header stays numbered in order with
// its whole text, a cut post is there whole or not at all, and the next line
// posts on from the files as the kill left them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "messages/group_files.h"
#include "platform/clock.h"
#include "store/record_log.h"
#include "testing/kill_points.h"
#include "testing/test_board.h"

namespace messages {
namespace {

using testing_support::TestBoard;

MessageHeader Header(const std::string& subject) {
  MessageHeader h;
  h.from_id = "ID1";
  h.from_name = "Some One";
  h.to_name = "ALL";
  h.subject = subject;
  return h;
}

// Each post's lines name it, so that a text read back tells whose it is.
std::vector<std::string> LinesOf(const std::string& subject, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(subject + " line " + std::to_string(i));
  return lines;
}

void Post(TestBoard& t, platform::Clock& clock, const std::string& subject, int lines) {
  Group group = Group::Open(t.board().os.files, clock, "main");
  const std::vector<std::string> text = LinesOf(subject, lines);
  if (group.Append(Header(subject), text) == 0) throw std::runtime_error("group full");
}

// Every header in order with the text its subject names (`lines_of` gives
// how many lines, 0 for a subject of no post); returns the subjects as
// posted.
std::vector<std::string> CheckGroup(TestBoard& t, platform::Clock& clock,
                                    const std::function<int(const std::string&)>& lines_of) {
  Group group = Group::Open(t.board().os.files, clock, "main");
  const GroupSpan span = group.Span();
  std::vector<std::string> subjects;
  for (std::int32_t number = 1; number <= span.count; ++number) {
    std::int32_t asked = number;
    const MessageHeader h = group.ReadHeader(asked);
    EXPECT_EQ(h.number, number);
    const int lines = lines_of(h.subject);
    if (lines == 0) {
      ADD_FAILURE() << "header " << number << " of no post: [" << h.subject << "]";
      continue;
    }
    std::vector<std::string> text;
    for (int record = h.first_line; record <= span.text_records; ++record) {
      std::string line = group.ReadText(record);
      if (IsEndOfText(line)) break;
      text.push_back(std::move(line));
    }
    EXPECT_EQ(text, LinesOf(h.subject, lines)) << "the text of message " << number;
    subjects.push_back(h.subject);
  }
  EXPECT_EQ(group.TakeDamage(), "");
  return subjects;
}

TEST(SeveralLinesCrashTest, PostsKilledAtEveryWriteWhileAnotherLinePosts) {
  constexpr int kLines = 3;  // text, end of text, header: five writes a post
  constexpr int kCutPosts = 3;
  constexpr int kWrites = kLines + 2;
  platform::SystemClock clock;
  int kill_at = 1;
  for (;; ++kill_at) {
    SCOPED_TRACE("killed at write " + std::to_string(kill_at));
    TestBoard t("/RU /SH");
    Post(t, clock, "before", 2);
    const std::filesystem::path stop = t.dir() / "stop.flag";
    // The other line posts from before the cut line begins until after it ended.
    testing_support::Alongside other([&] {
      for (int i = 1; i <= 2 || !std::filesystem::exists(stop); ++i) {
        Post(t, clock, "other " + std::to_string(i), 1 + i % 4);
        ::usleep(100);  // a caller's line does other things between two
      }
    });
    for (int waited = 0; t.board().os.files.Length("main.hdr") < 2 * kHeaderSize; ++waited) {
      ASSERT_LT(waited, 60000) << "the other line did not begin";
      ::usleep(1000);
    }
    const bool killed = testing_support::RunKilledAt(kill_at, &store::SetWriteStepHook, [&] {
      for (int j = 1; j <= kCutPosts; ++j) Post(t, clock, "cut " + std::to_string(j), kLines);
    });
    t.WriteFile("stop.flag", "");
    ASSERT_TRUE(other.Join()) << "the other line could not post";
    // The next line goes on from the files as the kill left them.
    Post(t, clock, "after", 1);
    std::map<std::string, int> lines_of = {{"before", 2}, {"after", 1}};
    for (int j = 1; j <= kCutPosts; ++j) lines_of["cut " + std::to_string(j)] = kLines;
    const std::vector<std::string> subjects = CheckGroup(t, clock, [&](const std::string& s) {
      if (s.rfind("other ", 0) == 0) return 1 + std::atoi(s.c_str() + 6) % 4;
      const auto known = lines_of.find(s);
      return known == lines_of.end() ? 0 : known->second;
    });
    std::map<std::string, int> times;
    int others = 0;
    for (const std::string& s : subjects) {
      ++times[s];
      if (s.rfind("other ", 0) == 0) others = std::max(others, std::atoi(s.c_str() + 6));
    }
    for (int i = 1; i <= others; ++i) EXPECT_EQ(times["other " + std::to_string(i)], 1) << i;
    for (int j = 1; j <= kCutPosts; ++j) {
      // A cut post is there whole once its header is written, else not at all.
      const bool whole = !killed || kill_at >= j * kWrites;
      EXPECT_EQ(times["cut " + std::to_string(j)], whole ? 1 : 0) << j;
    }
    EXPECT_EQ(times["before"], 1);
    EXPECT_EQ(times["after"], 1);
    EXPECT_EQ(subjects.back(), "after");
    if (!killed) break;
  }
  EXPECT_EQ(kill_at, kCutPosts * kWrites + 1);  // every write was a kill point
}

}  // namespace
}  // namespace messages
