// The message base in-process as callers use it: a private message posted,
// read by its addressee (stamped received) and replied to, deleted by its
// reader, hidden from a third caller; the files afterwards byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/board.h"
#include "messages/current_group.h"
#include "messages/messages_menu.h"
#include "testing/test_board.h"
#include "users/user_log_fixture.h"

namespace messages {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

constexpr const char* kMessagesPrompt =
    "Read (CR), Write, Groups, #, Search, Pointers, Quit (ESC)\n: ";
constexpr const char* kWritePrompt =
    "Send (CR), List, Edit, Insert, Delete, Add, Private, Remind, Quit (ESC)\n: ";
constexpr const char* kReadPrompt =
    "Next (CR), Last, Thread, Marked, #, Reply, Write, Delete, Capture, Quit (ESC)\n: ";

void Put(std::string& record, int offset, const std::string& text) {
  record.replace(static_cast<std::size_t>(offset), text.size(), text);
}
std::string Le16(int v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string Le32(long v) {
  return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>(v >> 16));
}

// A header record made by hand from the layout table.
std::string Header(bool deleted, bool is_private, const std::string& to_id,
                   const std::string& from_id, const std::string& to_name,
                   const std::string& from_name, const std::string& subject,
                   const std::string& posted, const std::string& received, long number, int replies,
                   long reply_to, int first_line) {
  std::string r(247, ' ');
  Put(r, 0, Le16(2));
  Put(r, 2, Le16(deleted ? 0xFFFF : 0));
  Put(r, 4, Le16(is_private ? 0xFFFF : 0));
  Put(r, 6, to_id);
  Put(r, 14, from_id);
  Put(r, 22, to_name);
  Put(r, 73, from_name);
  Put(r, 124, subject);
  Put(r, 174, posted);  // date and time, 18 characters
  Put(r, 192, received);
  Put(r, 210, Le32(number));
  Put(r, 214, Le16(replies));
  Put(r, 216, Le32(reply_to));
  Put(r, 220, Le16(first_line));
  return r;
}

std::string Text(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + std::string(78 - line.size(), ' ');
  return bytes;
}

struct Caller {
  const char* first;
  const char* last;
  const char* id;
  int level;
};
constexpr Caller kTest{"Test", "Caller", "TCTT1111", 10};
constexpr Caller kBob{"Bob", "Brown", "BBTT2222", 10};
constexpr Caller kCarol{"Carol", "Cole", "CCTT3333", 10};

struct MessagesTest : ::testing::Test {
  MessagesTest() {
    t.LogOnForTest();
    std::vector<core::UserRecord> records;
    for (const Caller& c : {kTest, kBob, kCarol})
      records.push_back(users::fixture::User(c.first, c.last, "pw", 0, c.id));
    t.WriteFile("USER.LOG", users::fixture::Bytes(records));
    std::filesystem::create_directory(t.dir() / "waiting");
    t.clock().Set("03-07-1994", "21:00:00");
    t.RunStep([&] { OpenGroup(t.board(), "main"); });
  }
  void Become(const Caller& c) {
    core::CallState& call = t.board().call;
    call.first_name = call.user.first_name = c.first;
    call.last_name = call.user.last_name = c.last;
    call.user.user_id = c.id;
    call.user.security_level = static_cast<std::int16_t>(c.level);
    call.user.screen_length = 99;
    mark = t.console().transcript().size();
  }
  void At(const std::string& date, const std::string& time) {
    t.dialogue().Do([this, date, time] { t.clock().Set(date, time); });
  }
  // What the console showed since the last Become.
  std::string Shown() { return t.console().transcript().substr(mark); }
  void RunMenu() {
    EXPECT_EQ(t.RunStep([&] { MessagesMenu(t.board()); }), -1);
    EXPECT_TRUE(t.dialogue().done()) << Shown();
  }
  TestBoard t;
  std::size_t mark = 0;
};

TEST_F(MessagesTest, PrivateMailIsPostedReadRepliedToAndDeleted) {
  Become(kTest);
  t.dialogue()
      .Expect(kMessagesPrompt)
      .Type("w\r")
      .Expect("To:  ")
      .Type("bob\r")
      .Expect("Send to:  Bob Brown\n   From:  Testville\nLast on:  06-01-1994\n\nCorrect (y/N)?  ")
      .Type("y\r")
      .Expect("Re:  ")
      .Type("Lunch\r")
      .Expect("L-------+-------+")
      .Type("Hello Bob\r")
      .Type("See you\r")
      .Type("\x1b")
      .Expect(kWritePrompt)
      .Type("p\r")
      .Expect(
          "Message is PRIVATE\n\nNote:  SysOps, CoSysOps and Super Users can read private "
          "messages\n")
      .Expect("Public, Remind")
      .Type("\r")
      .Expect("Send PRIVATE message to BOB BROWN (y/N)?  ");
  At("03-07-1994", "21:05:00");
  t.dialogue()
      .Type("y\r")
      .Expect("Sending message.....\nMessage # 1 sent\n")
      .Expect(kMessagesPrompt)
      .Type("q\r");
  RunMenu();
  EXPECT_EQ(t.ReadFile("waiting/BBTT2222.wtg"),
            "\r\nGroup:  MAIN\r\n   No:  1\r\n From:  Test Caller\r\n   Re:  Lunch\r\n"
            " Date:  March 7, 1994\r\n\r\nHello Bob\r\nSee you\r\n");
  for (const char* line : {"*** Posted PRIVATE message ***", "Group:  MAIN", "   No:  1",
                           "   To:  Bob Brown", "   Re:  Lunch", "Hello Bob", "See you",
                           "2 line(s) posted", "Composed message to BOB BROWN"}) {
    EXPECT_THAT(t.NodeLog(), Contains(line));
  }

  // Bob reads it (stamping it received) and replies.
  Become(kBob);
  t.dialogue()
      .Expect(kMessagesPrompt)
      .Type("s\r")
      .Expect("You have electronic mail waiting:\n")
      .Expect("These messages have been MARKED for retrieval\n")
      .Expect(kMessagesPrompt)
      .Type("\r")
      .Expect("Press any key");
  At("03-08-1994", "08:00:00");
  t.dialogue()
      .Type("x")
      .Expect(
          "\n  To:  Bob Brown\nFrom:  Test Caller\n  Re:  Lunch\nDate:  March 7, 1994 (Monday, "
          "9:05 p.m.)\n"
          "\nHello Bob\nSee you\n\nPRIVATE message # 1 (Highest message):  0 replies\n")
      .Expect(kReadPrompt)
      .Type("re\r")
      .Expect("Replying to TEST CALLER\n")
      .Expect("ENTER YOUR MESSAGE")
      .Type("Thanks!\r")
      .Type("\x1b")
      .Expect("Send (CR)")
      .Type("\r")
      .Expect("Send PRIVATE message to TEST CALLER (y/N)?  ");
  At("03-08-1994", "08:01:00");
  t.dialogue().Type("y\r").Expect("Message # 2 sent\n").Expect(kReadPrompt);
  At("03-08-1994", "08:02:00");
  t.dialogue().Type("q\r").Expect(kMessagesPrompt).Type("q\r");
  RunMenu();
  EXPECT_THAT(Shown(), Not(HasSubstr("\nTo:  "))) << "a preset addressee skips To: and Re:";

  // The sender sees it received; the reply is to him, and he deletes it.
  Become(kTest);
  t.dialogue()
      .Expect(kMessagesPrompt)
      .Type("r\r")
      .Expect("Press any key")
      .Type("x")
      .Expect("Date:  March 7, 1994 (Monday, 9:05 p.m.) (Received)\n")
      .Expect(kReadPrompt);
  At("03-09-1994", "10:00:00");
  t.dialogue()
      .Type("\r")
      .Expect(
          "\n  To:  Test Caller\nFrom:  Bob Brown\n  Re:  Lunch\nDate:  March 8, 1994 (Tuesday, "
          "8:01 a.m.)\n"
          "\nThanks!\n\nPRIVATE message # 2 (Highest message):  0 replies\n A reply to message # "
          "1\n")
      .Expect(kReadPrompt)
      .Type("d\r")
      .Expect(
          "\nDELETED message # 2\n\nNote:  SysOps and CoSysOps can read and undelete deleted "
          "messages\n")
      .Expect("Undelete, Capture")
      .Type("u\r")
      .Expect("Can't UNDELETE message unless it is FROM you\n");
  At("03-09-1994", "10:05:00");
  t.dialogue().Type("q\r").Expect(kMessagesPrompt).Type("q\r");
  RunMenu();

  // A third caller sees neither private message.
  Become(kCarol);
  t.dialogue()
      .Expect(kMessagesPrompt)
      .Type("\r")
      .Expect("Press any key")
      .Type("x")
      .Expect("\nMessage # 1 (Lowest message) is PRIVATE\n")
      .Expect(kReadPrompt)
      .Type("2\r")
      .Expect("\nMessage # 2 (Highest message) is DELETED\n")
      .Expect("Undelete")
      .Type("q\r")
      .Expect(kMessagesPrompt)
      .Type("q\r");
  RunMenu();
  EXPECT_THAT(Shown(), Not(HasSubstr("Hello Bob")));
  EXPECT_THAT(Shown(), Not(HasSubstr("Thanks!")));

  EXPECT_EQ(t.ReadFile("main.hdr"),
            Header(false, true, "BBTT2222", "TCTT1111", "Bob Brown", "Test Caller", "Lunch",
                   "03-07-199421:05:00", "03-08-199408:00:00", 1, 1, 0, 1) +
                Header(true, true, "TCTT1111", "BBTT2222", "Test Caller", "Bob Brown", "Lunch",
                       "03-08-199408:01:00", "03-09-199410:00:00", 2, 0, 1, 4));
  EXPECT_EQ(t.ReadFile("main.msg"), Text({"Hello Bob", "See you", "\x03", "Thanks!", "\x03"}));
  EXPECT_EQ(t.ReadFile("main.ptr"), "BBTT222203-08-199408:02:00" + Le32(1) +
                                        "TCTT111103-09-199410:05:00" + Le32(2) +
                                        "CCTT333303-09-199410:05:00" + Le32(2));
  EXPECT_EQ(t.ReadFile("waiting/TCTT1111.wtg"),
            "\r\nGroup:  MAIN\r\n   No:  2\r\n From:  Bob Brown\r\n   Re:  Lunch\r\n"
            " Date:  March 8, 1994\r\n\r\nThanks!\r\n");
}

}  // namespace
}  // namespace messages
