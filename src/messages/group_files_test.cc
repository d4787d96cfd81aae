// The group files on disk: the three record layouts byte for byte, the
// numbering after scrolling, ReadHeader's clamping, posting with a cut at
// every write, the pointer records, the statistics and the format check.
#include "messages/group_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "core/board.h"
#include "messages/current_group.h"
#include "messages/draft.h"
#include "messages/messages_menu.h"
#include "store/record_log.h"
#include "testing/test_board.h"

namespace messages {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

// Records made by hand from the layout tables, independent of the codecs.
void Put(std::string& record, int offset, const std::string& text) {
  record.replace(static_cast<std::size_t>(offset), text.size(), text);
}
std::string Le16(int v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string Le32(long v) {
  return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>((v >> 16) & 0xFFFF));
}

struct HandHeader {
  bool deleted = false, is_private = false;
  std::string to_id, from_id, to_name, from_name, subject, post_date, post_time, recv_date,
      recv_time;
  long number = 0;
  long replies = 0;
  long reply_to = 0;
  long first_line = 0;
};

std::string HeaderBytes(const HandHeader& h) {
  std::string r(kHeaderSize, ' ');
  Put(r, 0, Le16(2));
  Put(r, 2, Le16(h.deleted ? 0xFFFF : 0));
  Put(r, 4, Le16(h.is_private ? 0xFFFF : 0));
  Put(r, 6, h.to_id);
  Put(r, 14, h.from_id);
  Put(r, 22, h.to_name);
  Put(r, 73, h.from_name);
  Put(r, 124, h.subject);
  Put(r, 174, h.post_date);
  Put(r, 184, h.post_time);
  Put(r, 192, h.recv_date);
  Put(r, 202, h.recv_time);
  Put(r, 210, Le32(h.number));
  Put(r, 214, Le16(static_cast<int>(h.replies)));
  Put(r, 216, Le32(h.reply_to));
  Put(r, 220, Le16(static_cast<int>(h.first_line)));
  return r;
}

std::string TextBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    std::string r(kTextSize, ' ');
    Put(r, 0, line);
    bytes += r;
  }
  return bytes;
}

Draft Message(std::vector<std::string> lines, std::string subject = "Hello") {
  Draft m;
  m.to_name = "All";
  m.from_name = "Test Caller";
  m.from_id = "TCTT1111";
  m.subject = std::move(subject);
  m.lines = std::move(lines);
  return m;
}

struct GroupTest : ::testing::Test {
  GroupTest() {
    t.LogOnForTest();
    t.board().call.user.user_id = "TCTT1111";
    t.clock().Set("03-07-1994", "21:05:00");
    t.RunStep([&] { OpenGroup(t.board(), "main"); });
  }
  std::int32_t Post(const Draft& m) {
    std::int32_t number = 0;
    EXPECT_EQ(t.RunStep([&] { number = AppendMessage(t.board(), m, m.lines); }), -1);
    return number;
  }
  TestBoard t;
};

TEST_F(GroupTest, AFirstPostIsNumberOneWithItsTextFromRecordOne) {
  EXPECT_EQ(Post(Message({"Line one", "", "Line three"})), 1);
  HandHeader h{false,      false,
               "00000000", "TCTT1111",
               "All",      "Test Caller",
               "Hello",    "03-07-1994",
               "21:05:00", "03-07-1994",
               "21:05:00", 1,
               0,          0,
               1};
  EXPECT_EQ(t.ReadFile("main.hdr"), HeaderBytes(h));
  EXPECT_EQ(t.ReadFile("main.msg"), TextBytes({"Line one", "", "Line three", "\x03"}));

  EXPECT_EQ(Post(Message({"Second"})), 2);
  const std::string headers = t.ReadFile("main.hdr");
  ASSERT_EQ(headers.size(), 2u * kHeaderSize);
  EXPECT_EQ(headers.substr(kHeaderSize + 220, 2), Le16(5));  // FirstLine after the first's end mark
}

TEST_F(GroupTest, CodecsDecodeWhatTheTablesDescribe) {
  HandHeader hand{true,        true,         "BBXX2222", "TCTT1111",   "Bob Brown", "Test Caller",
                  "Re: plans", "12-31-1999", "23:59:59", "01-01-2000", "00:00:01",  70000,
                  3,           65536,        32767};
  std::string raw = HeaderBytes(hand);
  raw[2] = 1;  // any non-zero flag reads as true
  raw[3] = 0;
  const MessageHeader h = HeaderCodec::Decode(reinterpret_cast<const unsigned char*>(raw.data()));
  EXPECT_TRUE(h.deleted);
  EXPECT_TRUE(h.is_private);
  EXPECT_EQ(h.to_name, "Bob Brown");
  EXPECT_EQ(h.number, 70000);
  EXPECT_EQ(h.reply_to, 65536);
  EXPECT_EQ(h.first_line, 32767);
  EXPECT_TRUE(h.Received());
  unsigned char again[kHeaderSize];
  HeaderCodec::Encode(h, again);
  raw[2] = raw[3] = static_cast<char>(0xFF);  // written back as -1
  EXPECT_EQ(std::string(reinterpret_cast<char*>(again), kHeaderSize), raw);

  const std::string blank(kTextSize, ' ');
  EXPECT_EQ(TextCodec::Decode(reinterpret_cast<const unsigned char*>(blank.data())), "");
}

TEST_F(GroupTest, NumbersAfterScrollingAndReadHeaderClamps) {
  // Messages 25-100 are left: lowest 25, and message 30 is record 6.
  std::string headers;
  for (long n = 25; n <= 100; ++n) {
    HandHeader h;
    h.number = n;
    h.first_line = static_cast<int>(2 * (n - 24) - 1);
    headers += HeaderBytes(h);
  }
  t.RunStep([&] { CloseGroupFiles(t.board()); });
  t.WriteFile("main.hdr", headers);
  t.WriteFile("main.msg", TextBytes(std::vector<std::string>(152, "x")));
  t.RunStep([&] { OpenGroupFiles(t.board(), "main"); });
  struct Case {
    std::int32_t asked, clamped;
    int first_line;
  };
  for (const Case c : {Case{30, 30, 11}, Case{0, 25, 1}, Case{24, 25, 1}, Case{500, 100, 151}}) {
    std::int32_t number = c.asked;
    MessageHeader h;
    t.RunStep([&] { h = ReadHeader(t.board(), number); });
    EXPECT_EQ(number, c.clamped) << c.asked;
    EXPECT_EQ(h.number, c.clamped) << c.asked;
    EXPECT_EQ(h.first_line, c.first_line) << c.asked;
  }
  EXPECT_EQ(Post(Message({"new"})), 101);
}

TEST_F(GroupTest, APostCutAtAnyWriteLeavesNoHeaderWithoutItsText) {
  // Cut after each text line (by the write step hook), and after the end
  // mark with the header still unwritten (the files as such a cut leaves them).
  Post(Message({"good one", "good two"}));
  const std::string good_headers = t.ReadFile("main.hdr");
  const std::string good_text = t.ReadFile("main.msg");
  const std::vector<std::string> cut_lines = {"cut one", "cut two", "cut three"};
  for (int cut = 1; cut <= 4; ++cut) {
    SCOPED_TRACE(cut);
    t.RunStep([&] { CloseGroupFiles(t.board()); });
    t.WriteFile("main.hdr", good_headers);
    t.WriteFile("main.msg", good_text);
    t.RunStep([&] { OpenGroupFiles(t.board(), "main"); });
    if (cut <= 3) {
      int written = 0;
      store::SetWriteStepHook([&] {
        if (++written == cut) throw std::runtime_error("power cut");
      });
      const Draft m = Message(cut_lines);
      EXPECT_THROW(AppendMessage(t.board(), m, m.lines), std::runtime_error);
      store::SetWriteStepHook({});
      EXPECT_EQ(t.ReadFile("main.hdr"), good_headers);  // no header before its text
    } else {
      t.RunStep([&] { CloseGroupFiles(t.board()); });
      t.WriteFile("main.msg", good_text + TextBytes({"cut one", "cut two", "cut three", "\x03"}));
      t.RunStep([&] { OpenGroupFiles(t.board(), "main"); });
    }
    EXPECT_EQ(Post(Message({"after the cut"})), 2);
    for (std::int32_t n : {1, 2}) {
      std::int32_t number = n;
      std::vector<std::string> text;
      t.RunStep([&] {
        const MessageHeader h = ReadHeader(t.board(), number);
        for (int r = h.first_line;; ++r) {
          std::string line = ReadTextLine(t.board(), r);
          if (IsEndOfText(line)) break;
          text.push_back(line);
        }
      });
      const std::vector<std::string> expected =
          n == 1 ? std::vector<std::string>{"good one", "good two"}
                 : std::vector<std::string>{"after the cut"};
      EXPECT_EQ(text, expected);
    }
  }
}

TEST_F(GroupTest, AFullGroupTakesNoMore) {
  t.RunStep([&] { CloseGroupFiles(t.board()); });
  HandHeader first, last;
  first.number = 1;
  last.number = kMaxRecords;
  t.WriteFile("main.hdr", HeaderBytes(first));
  {
    std::FILE* f = std::fopen((t.dir() / "main.hdr").c_str(), "r+b");
    std::fseek(f, static_cast<long>(kMaxRecords - 1) * kHeaderSize, SEEK_SET);
    const std::string bytes = HeaderBytes(last);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  t.RunStep([&] { OpenGroupFiles(t.board(), "main"); });
  const auto size = std::filesystem::file_size(t.dir() / "main.hdr");
  EXPECT_EQ(Post(Message({"one too many"})), 0);
  EXPECT_EQ(std::filesystem::file_size(t.dir() / "main.hdr"), size);
  EXPECT_EQ(t.ReadFile("main.msg"), "");
}

// One field of one header set to a value no header can hold.
struct Damage {
  std::size_t message = 0;  // from 0
  long HandHeader::*field = nullptr;
  long value = 0;
};

// Headers of messages `numbers` (as the file holds them), message i's text
// at record 2i + 1 and its end after it, with `damage` done.
void WriteGroup(TestBoard& t, const std::vector<long>& numbers, const Damage& damage = {}) {
  t.RunStep([&] { CloseGroupFiles(t.board()); });
  std::string hdr, msg;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    HandHeader h;
    h.to_id = h.from_id = "00000000";
    h.to_name = "All";
    h.from_name = "Writer";
    h.post_date = h.recv_date = "03-01-1994";
    h.post_time = h.recv_time = "10:00:00";
    h.number = numbers[i];
    h.first_line = static_cast<long>(2 * i + 1);
    if (damage.field != nullptr && damage.message == i) h.*damage.field = damage.value;
    hdr += HeaderBytes(h);
    msg += TextBytes({"Text of the message in place " + std::to_string(i + 1), "\x03"});
  }
  t.WriteFile("main.hdr", hdr);
  t.WriteFile("main.msg", msg);
  t.RunStep([&] { OpenGroupFiles(t.board(), "main"); });
}

// Numbers and links on disk that cannot be right are damage: said once, and
// the group read by the positions of its records, nothing wrapping.
TEST_F(GroupTest, DamagedNumbersAndLinksAreSaidAndTheGroupReadByPosition) {
  constexpr const char* kOrder = "message numbers out of order";
  constexpr const char* kLink = "a reply link out of place";
  struct Case {
    const char* what;
    std::vector<long> numbers;
    Damage damage;
    std::int32_t lowest;
    const char* error;  // nullptr: sound
  };
  const Case cases[] = {
      {"sound, after a scroll", {25, 26, 27}, {}, 25, nullptr},
      {"a planted last header", {1, 2, 0x7FFFFFFF}, {}, 1, kOrder},
      {"numbers past the highest there is", {0x7FFFFFFD, 0x7FFFFFFE, 0x7FFFFFFF}, {}, 1, kOrder},
      {"a negative first", {-5, 2, 3}, {}, 1, kOrder},
      {"both ends zero", {0, 7, 0}, {}, 1, kOrder},
      {"a middle header out of place", {1, 99, 3}, {}, 1, kOrder},
      {"a reply to itself", {1, 2, 3}, {1, &HandHeader::reply_to, 2}, 1, kLink},
      {"a reply to a later message", {1, 2, 3}, {0, &HandHeader::reply_to, 0x7FFFFFFF}, 1, kLink},
      {"a negative reply link", {1, 2, 3}, {2, &HandHeader::reply_to, -1}, 1, kLink},
      {"a negative reply count",
       {1, 2, 3},
       {2, &HandHeader::replies, -3},
       1,
       "a reply count out of range"},
      {"text past the text file",
       {1, 2, 3},
       {1, &HandHeader::first_line, 30000},
       1,
       "message text out of place"},
      {"text before it",
       {1, 2, 3},
       {1, &HandHeader::first_line, -2},
       1,
       "message text out of place"},
  };
  for (const Case& c : cases) {
    WriteGroup(t, c.numbers, c.damage);
    t.console().ClearTranscript();
    GroupSpan span;
    std::vector<MessageHeader> headers;
    const int ended = t.RunStep([&] {
      span = GetGroupSpan(t.board());
      for (std::int32_t n = span.lowest; n <= span.highest; ++n) {
        std::int32_t number = n;
        headers.push_back(ReadHeader(t.board(), number));
        EXPECT_EQ(number, n) << c.what;
      }
    });
    EXPECT_EQ(ended, -1) << c.what;
    EXPECT_EQ(span.lowest, c.lowest) << c.what;
    EXPECT_EQ(span.highest, c.lowest + 2) << c.what;
    ASSERT_EQ(headers.size(), 3u) << c.what;
    for (std::size_t i = 0; i < headers.size(); ++i) {
      EXPECT_EQ(headers[i].number, c.lowest + static_cast<std::int32_t>(i)) << c.what;
      EXPECT_GE(headers[i].reply_to, 0) << c.what;
      EXPECT_LT(headers[i].reply_to, headers[i].number) << c.what;
      EXPECT_GE(headers[i].replies, 0) << c.what;
    }
    const std::string& out = t.console().transcript();
    if (c.error == nullptr) {
      EXPECT_EQ(out, "") << c.what;
    } else {
      EXPECT_EQ(out, std::string("\nERROR:  Damaged MAIN.HDR file - ") + c.error + "\n") << c.what;
    }
  }
  // A rewrite of a damaged header mends it; a group at the highest number
  // there is takes no message after it.
  WriteGroup(t, {1, 2, 0x7FFFFFFF});
  t.RunStep([&] { RewriteHeader(t.board(), 3, [](MessageHeader& h) { h.deleted = true; }); });
  EXPECT_EQ(t.ReadFile("main.hdr").substr(2 * kHeaderSize + 210, 4), Le32(3));
  WriteGroup(t, {kHighestNumber - 1, kHighestNumber});
  EXPECT_EQ(Post(Message({"no number left"})), 0);
}

TEST_F(GroupTest, ALastReadTheGroupNeverHadIsDamage) {
  Post(Message({"one"}));
  Post(Message({"two"}));
  for (long last_read : {-1L, 3L, 0x7FFFFFFFL, -0x7FFFFFFFL - 1}) {
    t.WriteFile("main.ptr", "TCTT1111" + std::string("03-01-1994") + "09:00:00" + Le32(last_read));
    t.console().ClearTranscript();
    std::int32_t got = -1;
    t.RunStep([&] { VisitPointers(t.board(), "main", 'p', got); });
    EXPECT_EQ(got, 0) << last_read;
    EXPECT_THAT(t.console().transcript(),
                HasSubstr("\nERROR:  Damaged MAIN.PTR file - a last-read number out of range\n"))
        << last_read;
    EXPECT_THAT(t.console().transcript(), Not(HasSubstr("Last message you read"))) << last_read;
  }
  t.WriteFile("main.ptr", "TCTT1111" + std::string("03-01-1994") + "09:00:00" + Le32(2));
  t.console().ClearTranscript();
  std::int32_t got = -1;
  t.RunStep([&] { VisitPointers(t.board(), "main", 'p', got); });
  EXPECT_EQ(got, 2);
  EXPECT_THAT(t.console().transcript(), Not(HasSubstr("ERROR")));
}

TEST_F(GroupTest, PointerRecordIsAppendedOnceThenRewritten) {
  Post(Message({"one"}));
  Post(Message({"two"}));
  std::int32_t last_read = -1;
  t.dialogue().Expect("Press any key").Type("x");
  t.RunStep([&] { VisitPointers(t.board(), "main", 'i', last_read); });
  EXPECT_EQ(last_read, 0);
  EXPECT_THAT(t.console().transcript(),
              HasSubstr("\n   Message base:  MAIN\nMessages posted:  2\n\n Lowest message is # 1\n"
                        "Highest message is # 2\nPress any key"));
  EXPECT_EQ(t.ReadFile("main.ptr"), "");
  last_read = 2;
  t.RunStep([&] { VisitPointers(t.board(), "main", 'o', last_read); });
  std::string record = "TCTT1111" + t.board().Today() + t.board().os.clock.Now().time + Le32(2);
  EXPECT_EQ(t.ReadFile("main.ptr"), record);

  // The same day: no statistics, the record found and rewritten in place.
  t.console().ClearTranscript();
  t.RunStep([&] { VisitPointers(t.board(), "main", 'i', last_read); });
  EXPECT_EQ(last_read, 2);
  EXPECT_EQ(t.console().transcript(), "");
  last_read = 1;
  t.RunStep([&] { VisitPointers(t.board(), "main", 'o', last_read); });
  EXPECT_EQ(t.ReadFile("main.ptr").size(), static_cast<std::size_t>(kPointerSize));

  // POINTERS always shows them, the columns lined up.
  t.console().ClearTranscript();
  t.RunStep([&] { VisitPointers(t.board(), "main", 'p', last_read); });
  EXPECT_EQ(t.console().transcript(),
            "\n       Message base:  MAIN\nActive participants:  1\n    Messages posted:  2\n"
            "       Last visited:  " +
                t.board().Today() +
                "\n\n        Lowest message is # 1\n       Highest message is # 2\n"
                "Last message you read was # 1\n\n1 new message(s) posted\n");
}

TEST_F(GroupTest, PointersOfAnEmptyGroup) {
  std::int32_t last_read = 0;
  t.RunStep([&] { VisitPointers(t.board(), "main", 'p', last_read); });
  EXPECT_EQ(t.console().transcript(),
            "\n   Message base:  MAIN\nMessages posted:  0\n\n0 new message(s) posted\n");
}

TEST_F(GroupTest, PositionSuffixOfTheOnlyMessageIsHighest) {
  Post(Message({"only"}));
  t.RunStep([&] { PositionSuffix(t.board(), 1, GetGroupSpan(t.board())); });
  EXPECT_EQ(t.console().transcript(), " (Highest message)");
}

TEST_F(GroupTest, FormatCheck) {
  t.WriteFile("empty.hdr", "");
  t.RunStep([&] { EXPECT_EQ(CheckHeaderFormat(t.board(), "empty.hdr"), FormatCheck::kGood); });
  EXPECT_FALSE(t.Exists("empty.hdr"));
  t.WriteFile("old.hdr", Le16(1) + std::string(245, ' '));
  EXPECT_EQ(t.RunStep([&] { CheckHeaderFormat(t.board(), "old.hdr"); }), 0);
  EXPECT_THAT(t.console().transcript(), HasSubstr("Bad or outdated OLD.HDR file"));
}

TEST(Shown, ControlBytesAndTheCodeMarkAreNeverShownLive) {
  EXPECT_EQ(Shown("a\x1b[2Jb\x07~n\x7f"
                  "\xe9"),
            "a.[2Jb..n.\xe9");
}

}  // namespace
}  // namespace messages
