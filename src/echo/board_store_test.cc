// The mail store over the board's own files: a message appended with its
// own date is what READ finds, its identity kept in <group>.ftn and found by
// its MSGID again in the next run, the reply count rewritten, a user found
// by name only when active, his notice in WAITING; and the group that was
// current is current again afterwards. And the To: prompt of a network group.
#include "echo/board_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/board.h"
#include "messages/draft.h"
#include "messages/group_files.h"
#include "messages/messages_menu.h"
#include "messages/sending.h"
#include "testing/test_board.h"
#include "users/user_log_fixture.h"

namespace echo {
namespace {

using ::testing::HasSubstr;
using testing_support::TestBoard;

struct BoardStoreTest : ::testing::Test {
  BoardStoreTest() {
    t.LogOnForTest();
    std::filesystem::create_directory(t.dir() / "waiting");
    t.RunStep([&] { messages::OpenGroup(t.board(), "main"); });
  }
  TestBoard t;
};

TEST_F(BoardStoreTest, WhatIsAppendedIsReadBackAndFoundAgainByItsMsgId) {
  using users::fixture::User;
  core::UserRecord locked = User("Lock", "Out", "pw", 0, "LOCK0003");
  locked.access_level = 0;
  t.WriteFile("user.log",
              users::fixture::Bytes({User("Bob", "Brown", "pw", 0, "BOBB0002"),
                                     User("Gone", "Away", "pw", -1, "GONE0004"), locked}));
  BaseMessage far;
  far.from_name = "Far Writer@2:300/7";
  far.to_name = "Bob Brown";
  far.to_id = "BOBB0002";
  far.subject = "From afar";
  far.post_date = "12-24-2026";
  far.post_time = "23:59:58";
  far.is_private = true;
  far.lines = {"First line", "Second line", "Third"};
  std::int32_t first = 0, second = 0;
  t.RunStep([&] {
    BoardStore store(t.board());
    first = store.Append("linux", far);
    store.SaveIdentity("linux", {first, true, "2:300/7 0000abcd", "", "2:300/7"});
    BaseMessage reply = far;
    reply.reply_to = first;
    second = store.Append("linux", reply);
    store.SetReplies("linux", first, 1);
    store.SaveIdentity("linux", {second, true, "2:300/7 0000abce", "2:300/7 0000abcd", "2:300/7"});
    EXPECT_EQ(store.FindUser("bob BROWN")->id, "BOBB0002");
    EXPECT_FALSE(store.FindUser("Gone Away"));
    EXPECT_FALSE(store.FindUser("Lock Out"));
    EXPECT_FALSE(store.FindUser("Bob"));
    far.number = first;
    store.NotifyUser("linux", far);
  });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(t.board().messages.files->name(), "main");  // current again
  EXPECT_TRUE(t.Exists("linux.ftn"));
  EXPECT_THAT(t.ReadFile("waiting/BOBB0002.wtg"),
              HasSubstr("\r\nGroup:  LINUX\r\n   No:  1\r\n From:  Far Writer@2:300/7\r\n"
                        "   Re:  From afar\r\n Date:  December 24, 2026\r\n\r\nFirst line\r\n"
                        "Second line\r\n"));

  t.RunStep([&] {
    BoardStore store(t.board());  // a later run
    EXPECT_EQ(store.GroupSpan("linux").highest, 2);
    EXPECT_EQ(store.FindByMsgId("linux", "2:300/7 0000abce"), 2);
    EXPECT_EQ(store.FindByMsgId("linux", "2:300/7 00000000"), 0);
    const std::optional<BaseMessage> read = store.Read("linux", 1, true);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->from_name, "Far Writer@2:300/7");
    EXPECT_EQ(read->from_id, kNoUser);
    EXPECT_EQ(read->post_date, "12-24-2026");
    EXPECT_EQ(read->post_time, "23:59:58");
    EXPECT_EQ(read->replies, 1);
    EXPECT_TRUE(read->is_private);
    EXPECT_EQ(read->lines, far.lines);
    EXPECT_EQ(store.Read("linux", 2, false)->reply_to, 1);
    EXPECT_FALSE(store.Read("linux", 3, false));
    EXPECT_EQ(store.LoadIdentity("linux", 2)->reply, "2:300/7 0000abcd");
  });
}

TEST_F(BoardStoreTest, AtToInANetworkGroupARemoteAddressIsTakenAsItStands) {
  t.board().messages.network.netmail = "netmail";
  t.board().messages.network.echo = {{"linux", "LINUX"}};
  struct Case {
    std::string group, typed, name;
    bool is_private;
  };
  for (const Case& c :
       std::vector<Case>{{"netmail", "Bob Far @ 2:300/7.2", "Bob Far@2:300/7.2", true},
                         {"LINUX", "Bob Far@2:300/7", "Bob Far@2:300/7", false}}) {
    t.board().messages.group = c.group;
    messages::Draft draft;
    t.dialogue().Expect("To:  ").Type(c.typed + "\r");
    EXPECT_EQ(t.RunStep([&] { EXPECT_TRUE(messages::ToPrompt(t.board(), draft)); }), -1);
    EXPECT_EQ(draft.to_name, c.name);
    EXPECT_EQ(draft.to_id, messages::kNoUserId);
    EXPECT_EQ(draft.is_private, c.is_private);
    EXPECT_THAT(t.console().transcript(), HasSubstr("To:  " + c.name));
    EXPECT_THAT(t.console().transcript(), ::testing::Not(HasSubstr("Searching users")));
  }
}

}  // namespace
}  // namespace echo
