// The message commands one by one: the group scan with its levels and
// password, the editor's commands, the searches and thread walks at the ends
// of a group, and the refusals with their texts.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/board.h"
#include "messages/current_group.h"
#include "messages/draft.h"
#include "messages/editor.h"
#include "messages/messages_menu.h"
#include "messages/reading.h"
#include "messages/sending.h"
#include "platform/file_lock.h"
#include "testing/test_board.h"
#include "users/user_log_fixture.h"

namespace messages {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::TestBoard;

constexpr const char* kGroupIni =
    "GROUP_SECURITY=0\r\nGROUP_TEXT=For everybody\r\nGROUP_NAME=Open\r\nGROUP_FILENAME=open\r\n"
    "GROUP_SECURITY=50\r\nGROUP_NAME=High\r\nGROUP_FILENAME=high\r\n"
    "GROUP_SECURITY=5\r\nGROUP_PASSWORD=secret\r\nGROUP_NAME=Locked\r\nGROUP_FILENAME="
    "lockedgroupname\r\n"
    "END_OF_GROUPS=\r\n";

struct CommandsTest : ::testing::Test {
  CommandsTest() {
    t.LogOnForTest();
    t.board().call.user.user_id = "TCTT1111";
    t.board().call.user.security_level = 10;
    t.board().call.user.screen_length = 99;
    std::filesystem::create_directory(t.dir() / "waiting");
    t.RunStep([&] { OpenGroup(t.board(), "main"); });
  }
  std::string Shown() { return t.console().transcript(); }
  void Run(const std::function<void()>& step) {
    EXPECT_EQ(t.RunStep(step), -1) << Shown();
    EXPECT_TRUE(t.dialogue().done()) << Shown();
  }
  // Posts straight into the current group.
  void Post(const char* from_id, const char* to_id, std::int32_t reply_to,
            const char* line = "text") {
    Draft m;
    m.to_name = std::string(to_id) == kNoUserId ? "All" : to_id;
    m.to_id = to_id;
    m.from_name = std::string(from_id) + " X";
    m.from_id = from_id;
    m.reply_to = reply_to;
    m.lines = {line};
    t.RunStep([&] {
      AppendMessage(t.board(), m, m.lines);
      if (reply_to > 0) RewriteHeader(t.board(), reply_to, [](MessageHeader& h) { ++h.replies; });
    });
  }
  TestBoard t;
};

TEST_F(CommandsTest, GroupListCountsOnlyTheGroupsTheCallerPasses) {
  t.WriteFile("GROUP.INI", kGroupIni);
  Run([&] { SelectGroup(t.board(), 0); });
  EXPECT_THAT(Shown(), HasSubstr("\nCurrent GROUP is MAIN\n\n  1.  MAIN Group\nFor everybody\n  2. "
                                 " Open\n  3.  Locked\n"));
  EXPECT_THAT(Shown(), Not(HasSubstr("High")));
  EXPECT_THAT(t.NodeLog(), Contains("Displayed GROUP list"));
}

// The GROUPS menu's whole screen and log on a short page: the list with its
// More prompts and a network mark, a number not there, a wrong password, a
// selection.
TEST_F(CommandsTest, TheGroupsScreensByteForByte) {
  t.WriteFile("GROUP.INI", kGroupIni);
  t.board().call.user.screen_length = 3;
  t.board().messages.network.netmail = "open";
  t.dialogue()
      .Whenever("Abort (ESC)", "x")
      .Expect("Enter group number, List (CR), Quit (ESC)\n: ")
      .Type("9\r")
      .Expect("Enter group number, List (CR), Quit (ESC)\n: ")
      .Type("3\r")
      .Expect("Please enter GROUP password:  ")
      .Type("wrong\r")
      .Expect("Enter group number, List (CR), Quit (ESC)\n: ")
      .Type("2\r");
  Run([&] { GroupsMenu(t.board(), 0); });
  EXPECT_EQ(Shown(),
            "\n"
            "Current GROUP is MAIN\n"
            "\n"
            "  1.  MAIN Group\n"
            "For everybody\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                           "
            "2.  Open\n"
            "      (network: netmail)\n"
            "  3.  Locked\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                         "
            "More (CR), Nonstop (SPACE), Abort (ESC)                                         \n"
            "GROUPS\n"
            "\n"
            "Enter group number, List (CR), Quit (ESC)\n"
            ": 9 \n"
            "\n"
            "GROUP [ 9 ] is not available\n"
            "\n"
            "GROUPS\n"
            "\n"
            "Enter group number, List (CR), Quit (ESC)\n"
            ": 3 \n"
            "\n"
            "*** This GROUP is PASSWORD PROTECTED ***\n"
            "\n"
            "Please enter GROUP password:  ***** \n"
            "\n"
            "Password [ ***** ] INCORRECT!\n"
            "\n"
            "GROUP [ 3 ] is not available\n"
            "\n"
            "GROUPS\n"
            "\n"
            "Enter group number, List (CR), Quit (ESC)\n"
            ": 2 \n"
            "\n"
            "GROUP changed to OPEN\n");
  EXPECT_THAT(t.NodeLog(), ElementsAre("Displayed GROUP list", "GROUP [ 9 ] is not available",
                                       "Requested GROUP_PASSWORD for access to:", "[ Locked ]",
                                       "Password [  ] INCORRECT!", "GROUP [ 3 ] is not available",
                                       "GROUP changed to OPEN"));
}

TEST_F(CommandsTest, MatchLevelsAndTheSysOpsSeeTheirGroups) {
  struct Case {
    const char* tail;
    int level;
    const char* listed;
  };
  for (const Case c :
       {Case{"/RU /MA", 10, "  1.  MAIN Group\n"}, Case{"/RU /MA", 5, "  2.  Locked\n"},
        Case{"/RU /MA", 998, "  2.  Open\n  3.  High\n  4.  Locked\n"}}) {
    TestBoard b(c.tail);
    b.LogOnForTest();
    b.board().call.user.security_level = static_cast<std::int16_t>(c.level);
    b.WriteFile("GROUP.INI", kGroupIni);
    b.RunStep([&] { SelectGroup(b.board(), 0); });
    EXPECT_THAT(b.console().transcript(), HasSubstr(c.listed)) << c.level;
    if (c.level == 10) {
      EXPECT_THAT(b.console().transcript(), Not(HasSubstr("  2.  ")));
    }
  }
}

// A CoSysOp passes a group's password by his level alone, under /MA as
// well, where the list admits him by the match test.
TEST_F(CommandsTest, ACoSysOpUnderMatchLevelsPassesTheGroupPassword) {
  TestBoard b("/RU /MA");
  b.LogOnForTest();
  b.board().call.user.security_level = 998;
  b.WriteFile("GROUP.INI", kGroupIni);
  EXPECT_EQ(b.RunStep([&] { EXPECT_TRUE(SelectGroup(b.board(), 4)); }), -1);
  EXPECT_THAT(b.console().transcript(), Not(HasSubstr("PASSWORD PROTECTED")));
  EXPECT_THAT(b.console().transcript(), HasSubstr("\nGROUP changed to LOCKEDGR\n"));
}

TEST_F(CommandsTest, APasswordGuardsTheGroupAndTheNameIsCutToEight) {
  t.WriteFile("GROUP.INI", kGroupIni);
  t.dialogue().Expect("Please enter GROUP password:  ").Type("wrong\r");
  Run([&] { EXPECT_FALSE(SelectGroup(t.board(), 3)); });
  EXPECT_THAT(Shown(), HasSubstr("\nGROUP [ 3 ] is not available\n"));
  EXPECT_EQ(t.board().messages.group, "main");

  t.dialogue().Expect("Please enter GROUP password:  ").Type("SECRET\r");
  Run([&] { EXPECT_TRUE(SelectGroup(t.board(), 3)); });
  EXPECT_THAT(Shown(), HasSubstr("\nGROUP changed to LOCKEDGR\n"));
  EXPECT_TRUE(t.Exists("lockedgr.hdr"));
  EXPECT_THAT(t.NodeLog(), Contains("GROUP changed to LOCKEDGR"));

  // The same group in a later scan asks again; 1 is MAIN without a scan.
  t.dialogue().Expect("Please enter GROUP password:  ").Type("secret\r");
  Run([&] { EXPECT_TRUE(SelectGroup(t.board(), 3)); });
  Run([&] { EXPECT_TRUE(SelectGroup(t.board(), 1)); });
  EXPECT_THAT(Shown(), HasSubstr("\nGROUP changed to MAIN\n"));
}

TEST_F(CommandsTest, AGroupWhoseFilesCannotBeOpenedIsNotAvailable) {
  t.WriteFile("GROUP.INI", "GROUP_NAME=Broken\r\nGROUP_FILENAME=broken\r\n");
  std::filesystem::create_directory(t.dir() / "broken.hdr");
  Run([&] { EXPECT_FALSE(SelectGroup(t.board(), 2)); });
  EXPECT_THAT(Shown(), HasSubstr("\nGROUP [ 2 ] is not available\n"));
  EXPECT_EQ(t.board().messages.group, "main");
  Post("TCTT1111", kNoUserId, 0);  // MAIN's files are open again
  EXPECT_EQ(t.ReadFile("main.hdr").size(), 247u);
}

TEST_F(CommandsTest, ANumberAtTheMessagesMenuTriesThatGroupThenTheGroupsMenu) {
  t.WriteFile("GROUP.INI", kGroupIni);
  t.dialogue()
      .Expect("Quit (ESC)\n: ")
      .Type("9\r")
      .Expect("GROUP [ 9 ] is not available\n")
      .Expect("\nGROUPS\n\nEnter group number, List (CR), Quit (ESC)\n: ")
      .Type("\r")
      .Expect("  3.  Locked\n")
      .Expect("Enter group number")
      .Type("2\r")
      .Expect("GROUP changed to OPEN\n")
      .Expect("Read (CR)")
      .Type("\r")
      .Expect("Can't READ messages - None have been posted!  Why not WRITE one?\n")
      .Expect("Read (CR)")
      .Type("q\r");
  Run([&] { MessagesMenu(t.board()); });
}

TEST_F(CommandsTest, ReadingNeedsTheLevel) {
  t.ChangeSettings([](core::Settings& s) {
    s.security_to_read = 20;
    s.security_to_write = 20;
  });
  Run([&] { ReadCommand(t.board()); });
  Run([&] { WriteMessage(t.board(), Draft{}); });
  EXPECT_EQ(Shown(),
            "\nCan't READ messages - Your security level isn't high enough\n"
            "\nCan't WRITE message - Your security level isn't high enough\n");
}

TEST(Ruler, TabStopsEveryTabSetting) {
  const std::string ruler = Ruler(8);
  ASSERT_EQ(ruler.size(), 78u);
  EXPECT_EQ(ruler.substr(0, 18), "L-------+-------+-");
  EXPECT_EQ(ruler[72], '+');
  EXPECT_EQ(ruler.back(), 'R');
  EXPECT_EQ(Ruler(0), "L" + std::string(76, '-') + "R");
}

TEST_F(CommandsTest, LineEntryWarnsAndEndsAtTheLastLine) {
  Draft draft;
  for (int i = 1; i <= 25; ++i) t.dialogue().Type("line" + std::to_string(i) + "\r");
  Run([&] { EnterLines(t.board(), draft); });
  EXPECT_EQ(draft.lines.size(), 25u);
  EXPECT_THAT(Shown(), HasSubstr("line20 \n(5 LINES LEFT)\nline21"));
  EXPECT_THAT(Shown(), HasSubstr("line24 \n(LAST LINE)\nline25"));
}

TEST_F(CommandsTest, InsertBeforeTheFirstLine) {
  Draft draft;
  draft.lines = {"old1", "old2", "old3"};
  t.dialogue()
      .Expect("Insert before which line number, List (CR), Quit (ESC)\n: ")
      .Type("1\r")
      .Expect("Available message space: 22 line(s)")
      .Type("new1\r")
      .Type("new2\r")
      .Type("\x1b")
      .Expect("2 line(s) inserted")
      .Expect("Insert before")
      .Type("q\r");
  Run([&] { InsertLines(t.board(), draft); });
  EXPECT_THAT(draft.lines, ElementsAre("new1", "new2", "old1", "old2", "old3"));
}

// The LIST menu: a number outside the message, negative too, is out of
// range; an answer that is no command asks again; a number lists from there.
TEST_F(CommandsTest, TheListMenuTakesItsCommandsAndLineNumbers) {
  Draft draft;
  draft.lines = {"one", "two", "three"};
  t.dialogue()
      .Expect("\nLIST\n\nUn-numbered (CR), Numbered, #, Quit (ESC)\n: ")
      .Type("9\r")
      .Expect("Lines range from 1 to 3")
      .Expect("Quit (ESC)\n: ")
      .Type("-2\r")
      .Expect("Lines range from 1 to 3")
      .Expect("Quit (ESC)\n: ")
      .Type("x\r")
      .Expect("Quit (ESC)\n: ")
      .Type("n\r")
      .Expect("  1:  one\n  2:  two\n  3:  three\n")
      .Expect("Quit (ESC)\n: ")
      .Type("2\r")
      .Expect("  2:  two\n  3:  three\n")
      .Expect("Quit (ESC)\n: ")
      .Type("\r")
      .Expect("\none\ntwo\nthree\n")
      .Expect("Quit (ESC)\n: ")
      .Type("q\r");
  Run([&] { ListLines(t.board(), draft, 1, 3, false, true); });
}

TEST_F(CommandsTest, EditReplacesEveryMatchWithoutCase) {
  Draft draft;
  draft.lines = {"Cat catalog"};
  t.dialogue()
      .Expect("Enter text to search for")
      .Type("cat\r")
      .Expect("Enter text to replace with")
      .Type("dog\r")
      .Expect("Make search case sensitive (y/N)?  ")
      .Type("n\r")
      .Expect("\nMatch found in line 1:\n\nCat catalog\n***\n")
      .Expect("Replace (y/N)?  ")
      .Type("y\r")
      .Expect("\nMatch found in line 1:\n\ndog catalog\n    ***\n")
      .Expect("Replace (y/N)?  ")
      .Type("y\r")
      .Expect("\n2 string(s) found\n2 string(s) replaced\n")
      .Expect("Enter text to search for")
      .Type("q\r");
  Run([&] { EditLines(t.board(), draft); });
  EXPECT_THAT(draft.lines, ElementsAre("dog dogalog"));
}

// The DELETE menu's other answers: no command asks again, "sb" is a block,
// "s" asks for the one line.
TEST_F(CommandsTest, DeleteTakesOnlyItsCommandsAndLineNumbers) {
  Draft draft;
  draft.lines = {"one", "two", "three"};
  t.dialogue()
      .Expect("Single line, Block, #, List (CR), Quit (ESC)\n: ")
      .Type("x\r")
      .Expect("Single line")
      .Type("-2\r")
      .Expect("Single line")
      .Type("sb\r")
      .Expect("Enter FIRST line number to delete, List (CR), Quit (ESC)\n: ")
      .Type("q\r")
      .Expect("Single line")
      .Type("s\r")
      .Expect("Enter line number to delete, List (CR), Quit (ESC)\n: ")
      .Type("3\r")
      .Expect("Delete this (y/N)?  ")
      .Type("n\r")
      .Expect("Deletion cancelled")
      .Expect("Single line")
      .Type("q\r");
  Run([&] { DeleteLines(t.board(), draft); });
  EXPECT_THAT(Shown(), HasSubstr(": x \n\nDELETE\n\nSingle line"));
  EXPECT_THAT(Shown(), HasSubstr(": -2 \n\nDELETE\n\nSingle line"));
  EXPECT_EQ(draft.lines.size(), 3u);
}

TEST_F(CommandsTest, DeleteABlockAndTheEmptySpaceRefusals) {
  Draft draft;
  draft.lines = {"one", "two", "three"};
  t.dialogue()
      .Expect("Single line, Block, #, List (CR), Quit (ESC)\n: ")
      .Type("b\r")
      .Expect("Enter FIRST line number to delete, List (CR), Quit (ESC)\n: ")
      .Type("4\r")
      .Expect("Lines range from 1 to 3")
      .Expect("Enter FIRST")
      .Type("1\r")
      .Expect("Enter LAST line number to delete")
      .Type("2\r")
      .Expect("  1:  one\n  2:  two\n")
      .Expect("Delete this (y/N)?  ")
      .Type("y\r")
      .Expect("\n2 line(s) deleted\n")
      .Expect("Single line")
      .Type("1\r")
      .Expect("Delete this")
      .Type("y\r");
  Run([&] { DeleteLines(t.board(), draft); });
  EXPECT_THAT(Shown(), HasSubstr("  1:  three\n\nDelete this (y/N)?  y \n\n1 line(s) deleted\n"));
  EXPECT_TRUE(draft.lines.empty());
  t.console().ClearTranscript();
  Run([&] {
    ListLines(t.board(), draft, 1, 0, false, true);
    InsertLines(t.board(), draft);
    EditLines(t.board(), draft);
    SendMessage(t.board(), draft);
  });
  EXPECT_EQ(Shown(),
            "\nCan't LIST message - Message space is EMPTY\n\nCan't INSERT text - Message space is "
            "EMPTY\n"
            "\nCan't EDIT text - Message space is EMPTY\n\nCan't SEND message - Message space is "
            "EMPTY\n");
}

TEST_F(CommandsTest, IncludeFilesStayInsideTheBoardDirectory) {
  t.board().call.user.security_level = 999;
  std::string file;
  for (int i = 1; i <= 40; ++i) file += "inc" + std::to_string(i) + "\r\n";
  t.WriteFile("NOTES.INC", file);
  std::filesystem::create_directory(t.dir() / "sub");
  t.WriteFile("sub/x.inc", "outside\r\n");
  Draft draft;
  t.dialogue()
      .Type("/include:../NOTES\r")
      .Type("/include:/etc/passwd\r")
      .Type("/include:c:\\x.inc\r");
  for (int i = 4; i <= 10; ++i) t.dialogue().Type("line" + std::to_string(i) + "\r");
  t.dialogue().Type("/INCLUDE: notes\r");
  Run([&] { EnterLines(t.board(), draft); });
  EXPECT_THAT(Shown(), HasSubstr("\nINCLUDE file [ ../NOTES.INC ] is not available\n"));
  EXPECT_THAT(Shown(), HasSubstr("\nINCLUDE file [ /etc/passwd.INC ] is not available\n"));
  EXPECT_THAT(Shown(), HasSubstr("\nINCLUDE file [ c:\\x.inc ] is not available\n"));
  EXPECT_THAT(Shown(), HasSubstr("\n15 line(s) included\n"));
  ASSERT_EQ(draft.lines.size(), 25u);
  EXPECT_EQ(draft.lines[0], "");  // a refused include leaves its line empty
  EXPECT_EQ(draft.lines[10], "inc1");
  EXPECT_EQ(draft.lines[24], "inc15");
  EXPECT_THAT(t.NodeLog(), Contains("INCLUDE file [ notes.INC ] loaded"));
}

TEST_F(CommandsTest, UnknownAddresseeOffersSendAnyway) {
  t.WriteFile("USER.LOG",
              users::fixture::Bytes({users::fixture::User("Bob", "Brown", "pw", 0, "BBTT2222")}));
  Draft draft;
  t.dialogue()
      .Expect("To:  ")
      .Type("Zed\r")
      .Expect("\n\n[ Zed ] is not a registered user of this system\n\nSend anyway (y/N)?  ")
      .Type("n\r")
      .Expect("To:  ")
      .Type("brown\r")
      .Expect("Correct (y/N)?  ")
      .Type("n\r")
      .Expect("[ brown ] is not a registered user")
      .Expect("Send anyway")
      .Type("y\r");
  Run([&] { EXPECT_TRUE(ToPrompt(t.board(), draft)); });
  EXPECT_EQ(draft.to_name, "brown");
  EXPECT_EQ(draft.to_id, kNoUserId);
  Run([&] { TogglePrivate(t.board(), draft); });
  EXPECT_FALSE(draft.is_private);
  EXPECT_THAT(Shown(), HasSubstr("\nMessages to unregistered users cannot be PRIVATE\n"));
  t.dialogue().Expect("To:  ").Type("\r");
  Run([&] {
    ToPrompt(t.board(), draft);
    TogglePrivate(t.board(), draft);
  });
  EXPECT_EQ(draft.to_name, "All");
  EXPECT_THAT(Shown(), HasSubstr("\nTo:  All\n\nMessages to ALL cannot be PRIVATE\n"));
}

TEST_F(CommandsTest, AFullGroupRefusesThePostWithALogLine) {
  t.RunStep([&] { CloseGroupFiles(t.board()); });
  std::filesystem::resize_file(t.dir() / "main.msg",
                               static_cast<std::uintmax_t>(kMaxRecords - 1) * kTextSize);
  t.RunStep([&] { OpenGroupFiles(t.board(), "main"); });
  Draft draft;
  draft.to_name = "All";
  draft.lines = {"one", "two"};
  t.dialogue().Expect("Send message to ALL (y/N)?  ").Type("y\r");
  Run([&] { SendMessage(t.board(), draft); });
  EXPECT_FALSE(draft.sent);
  EXPECT_THAT(Shown(), HasSubstr("\nCan't SEND message - Message group MAIN is FULL\n"));
  EXPECT_THAT(t.NodeLog(), Contains("Message refused: group MAIN is FULL"));
  EXPECT_EQ(t.ReadFile("main.hdr"), "");
}

TEST_F(CommandsTest, SearchesAndThreadsFindNothingPastTheHighest) {
  Post("TCTT1111", kNoUserId, 0);   // 1: the caller's own, to all
  Post("BBTT2222", kNoUserId, 1);   // 2: to all, a reply to 1
  Post("BBTT2222", "TCTT1111", 0);  // 3: to the caller
  Post("BBTT2222", kNoUserId, 1);   // 4: another reply to 1
  std::int32_t number = 1;
  Run([&] { SearchMessages(t.board(), number, SearchKind::kYours); });
  EXPECT_EQ(number, 3);
  Run([&] { SearchMessages(t.board(), number, SearchKind::kMarked); });
  EXPECT_EQ(number, 4);
  t.console().ClearTranscript();
  Run([&] { SearchMessages(t.board(), number, SearchKind::kMarked); });
  EXPECT_EQ(number, 4);
  EXPECT_EQ(Shown(),
            "\nSearching for next MARKED message...\n\nNo additional MARKED messages present\n");

  number = 1;
  t.console().ClearTranscript();
  t.dialogue()
      .Expect("Forward (CR), Backward, Replies, Top, Quit (ESC)\n: ")
      .Type("\r")
      .Expect("Threading FORWARD....\n")
      .Expect("Message # 2")
      .Expect("Quit (ESC)\n: ")
      .Type("f\r")
      .Expect("Threading FORWARD...")
      .Expect("Message # 4")
      .Expect("Quit (ESC)\n: ")
      .Type("f\r")
      .Expect("\nThreading FORWARD...\n\nNo additional messages in THREAD\n")
      .Expect("Quit (ESC)\n: ")
      .Type("b\r")
      .Expect("Message # 1")
      .Expect("Quit (ESC)\n: ")
      .Type("q\r");
  Run([&] { ThreadMenu(t.board(), number); });
  EXPECT_EQ(number, 1);

  number = 3;
  t.console().ClearTranscript();
  Run([&] { ThreadMenu(t.board(), number); });
  EXPECT_EQ(Shown(), "\nCan't THREAD message - Message must be a REPLY or have REPLIES\n");
  EXPECT_THAT(t.NodeLog(), Contains("Followed message THREAD(s)"));
}

TEST_F(CommandsTest, ANumberOutsideTheGroupShowsItsRange) {
  Post("BBTT2222", kNoUserId, 0);
  Post("BBTT2222", kNoUserId, 0);
  t.dialogue()
      .Expect("Press any key")
      .Type("x")
      .Expect("Capture, Quit (ESC)\n: ")
      .Type("7\r")
      .Expect(
          "\n        Lowest message is # 1\n       Highest message is # 2\nLast message you read "
          "was # 1\n")
      .Expect("Capture, Quit (ESC)\n: ")
      .Type("\r")
      .Expect("Message # 2 (Highest message)")
      .Expect("Capture, Quit (ESC)\n: ")
      .Type("\r")
      .Expect("Message # 2 (Highest message)")
      .Expect("Capture, Quit (ESC)\n: ")
      .Type("q\r");
  Run([&] { ReadCommand(t.board()); });
  EXPECT_THAT(t.NodeLog(), Contains("READ messages in MAIN group"));
  EXPECT_THAT(t.NodeLog(), Contains("Quit MAIN group"));
}

TEST_F(CommandsTest, HiddenMessagesAreReportedAtTheEndsAndSkippedInside) {
  for (int i = 0; i < 4; ++i)
    Post("BBTT2222", kNoUserId, 0, ("message " + std::to_string(i + 1)).c_str());
  Post("BBTT2222", "CCTT3333", 0, "private to carol");
  t.RunStep([&] {
    for (std::int32_t n : {1, 2}) {
      RewriteHeader(t.board(), n, [](MessageHeader& h) { h.deleted = true; });
    }
    RewriteHeader(t.board(), 5, [](MessageHeader& h) { h.is_private = true; });
  });
  t.dialogue()
      .Expect("Press any key")
      .Type("x")
      .Expect("\nMessage # 1 (Lowest message) is DELETED\n")
      .Expect("Undelete, Capture, Quit (ESC)\n: ")
      .Type("\r")
      .Expect("message 3\n")
      .Expect("Capture, Quit (ESC)\n: ")
      .Type("c\r")
      .Expect("Capture messages (y/N)?  ")
      .Type("y\r")
      .Expect("message 3\n")
      .Expect("message 4\n")
      .Expect("\nMessage # 5 (Highest message) is PRIVATE\n")
      .Expect("Capture, Quit (ESC)\n: ")
      .Type("q\r");
  Run([&] { ReadCommand(t.board()); });
  EXPECT_THAT(Shown(), Not(HasSubstr("message 2")));
  EXPECT_THAT(Shown(), Not(HasSubstr("private to carol")));
  EXPECT_THAT(t.NodeLog(), Contains("Captured messages"));
}

TEST_F(CommandsTest, ControlBytesInAMessageNeverReachTheScreensLive) {
  t.LogOnForTest(false);  // a caller on the line as well as the console
  t.board().call.user.user_id = "TCTT1111";
  t.board().call.user.screen_length = 99;
  Post("BBTT2222", kNoUserId, 0, "red \x1b[31malert\x07 done");
  std::int32_t number = 1;
  bool nonstop = false;
  Run([&] { ShowMessage(t.board(), number, true, nonstop); });
  EXPECT_THAT(Shown(), HasSubstr("red .[31malert. done"));
  EXPECT_THAT(t.port().sent(), HasSubstr("red .[31malert. done"));
  EXPECT_EQ(t.port().sent().find('\x1b'), std::string::npos);
  EXPECT_EQ(t.ReadFile("main.msg").substr(0, 20), "red \x1b[31malert\x07 done");  // stored as typed
}

TEST_F(CommandsTest, RemindShowsTheMessageRepliedTo) {
  Post("BBTT2222", kNoUserId, 0, "the original");
  Draft draft;
  draft.to_name = "Bob";
  draft.to_id = "BBTT2222";
  draft.lines = {"my answer"};
  t.dialogue()
      .Expect("Remind, Quit (ESC)\n: ")
      .Type("r\r")
      .Expect("the original\n")
      .Expect("Remind, Quit (ESC)\n: ")
      .Type("q\r")
      .Expect("Discard message (y/N)?  ")
      .Type("y\r");
  draft.reply_to = 1;
  Run([&] { WriteMenu(t.board(), draft); });
  draft.reply_to = 0;
  t.dialogue()
      .Expect("Remind, Quit (ESC)\n: ")
      .Type("r\r")
      .Expect("Can't REMIND unless your message is a REPLY to another message\n")
      .Expect("Remind, Quit (ESC)\n: ")
      .Type("\x1b")
      .Expect("Discard message (y/N)?  ")
      .Type("y\r");
  Run([&] { WriteMenu(t.board(), draft); });
  EXPECT_THAT(t.NodeLog(), Contains("Discarded message"));
  EXPECT_EQ(t.ReadFile("main.hdr").size(), 247u);  // nothing was posted
}

TEST_F(CommandsTest, MarkedAndThreadMenusFromRead) {
  Post("TCTT1111", kNoUserId, 0, "the question");          // 1
  Post("BBTT2222", kNoUserId, 1, "first answer");          // 2
  Post("CCTT3333", kNoUserId, 2, "answer to the answer");  // 3
  Post("BBTT2222", kNoUserId, 1, "second answer");         // 4
  t.dialogue()
      .Expect("Press any key")
      .Type("x")
      .Expect("Capture, Quit (ESC)\n: ")
      .Type("m\r")
      .Expect(
          "\nMARKED\n\nAll (CR), Yours, From, Thread, Next, Last, Reply, Write, Delete, Quit "
          "(ESC)\n: ")
      .Type("\r")
      .Expect("first answer\n")
      .Expect("Quit (ESC)\n: ")
      .Type("t\r")
      .Expect("\nTHREAD\n\nForward (CR), Backward, Replies, Top, Quit (ESC)\n: ")
      .Type("r\r")
      .Expect("answer to the answer\n")
      .Expect("Quit (ESC)\n: ")
      .Type("b\r")
      .Expect("first answer\n")
      .Expect("Quit (ESC)\n: ")
      .Type("b\r")
      .Expect("the question\n")
      .Expect("Quit (ESC)\n: ")
      .Type("re")  // two letters end the answer
      .Expect("first answer\n")
      .Expect("Quit (ESC)\n: ")
      .Type("r\r")
      .Expect("Abandon current thread and pick up new thread (y/N)?  ")
      .Type("y\r")
      .Expect("answer to the answer\n")
      .Expect("Quit (ESC)\n: ")
      .Type("\r")
      .Expect("\nThreading FORWARD....\n\nNo additional messages in THREAD\n")  // one header read
      .Expect("Quit (ESC)\n: ")
      .Type("t\r")
      .Expect("first answer\n")
      .Expect("Quit (ESC)\n: ")
      .Type("q\r")
      .Expect("Delete, Quit (ESC)\n: ")
      .Type("q\r")
      .Expect("Capture, Quit (ESC)\n: ")
      .Type("q\r");
  Run([&] { ReadCommand(t.board()); });
  EXPECT_THAT(t.NodeLog(), Contains("Searched for MARKED message(s)"));
}

TEST_F(CommandsTest, PointersAndSearchAtTheMessagesMenu) {
  t.WriteFile("waiting/TCTT1111.wtg", "\r\nGroup:  MAIN\r\n   No:  7\r\n");
  t.dialogue()
      .Expect("Quit (ESC)\n: ")
      .Type("p\r")
      .Expect("\n   Message base:  MAIN\nMessages posted:  0\n\n0 new message(s) posted\n")
      .Expect("Quit (ESC)\n: ")
      .Type("s\r")
      .Expect("\nYou have electronic mail waiting:\n")
      .Expect("   No:  7\n")
      .Expect("\nThese messages have been MARKED for retrieval\n")
      .Expect("Quit (ESC)\n: ")
      .Do([&] { std::filesystem::remove(t.dir() / "waiting/TCTT1111.wtg"); })
      .Type("s\r")
      .Expect("\nNo mail waiting\n")
      .Expect("Quit (ESC)\n: ")
      .Type("\x1b");
  Run([&] { MessagesMenu(t.board()); });
  EXPECT_THAT(t.NodeLog(), Contains("Displayed MAIN message group POINTERS"));
  EXPECT_THAT(t.NodeLog(), Contains("Current GROUP is MAIN"));
  EXPECT_THAT(t.NodeLog(), Contains("You have electronic mail waiting:"));
  EXPECT_THAT(t.NodeLog(), Contains("No mail waiting"));
}

TEST(MailWaiting, TheNoticeWaitsForAnotherProgramsLockUnderShare) {
  TestBoard t("/RU /SH");
  t.LogOnForTest();
  t.board().call.user.user_id = "TCTT1111";
  std::filesystem::create_directory(t.dir() / "waiting");
  t.WriteFile("waiting/BBTT2222.wtg", "");
  t.RunStep([&] { OpenGroup(t.board(), "main"); });
  // Another program's lock, on an open file of its own.
  int other = ::open((t.dir() / "waiting/BBTT2222.wtg").c_str(), O_RDWR | O_CLOEXEC);
  platform::FileLock lock;
  ASSERT_EQ(platform::TryLock(other, platform::LockKind::kExclusive, platform::kWholeFile, lock),
            0);
  Draft draft;
  draft.to_name = "Bob Brown";
  draft.to_id = "BBTT2222";
  draft.lines = {"hello"};
  t.dialogue()
      .Expect("Send message to BOB BROWN (y/N)?  ")
      .Type("y\r")
      .Expect("file locked:  try again (y/N)?  ")
      .Do([&] {
        lock.Release();
        ::close(other);
      })
      .Type("y\r");
  EXPECT_EQ(t.RunStep([&] { SendMessage(t.board(), draft); }), -1);
  EXPECT_TRUE(draft.sent);
  EXPECT_THAT(t.ReadFile("waiting/BBTT2222.wtg"), HasSubstr("   No:  1\r\n"));
}

TEST_F(CommandsTest, TheDemoBoardHasMessagesToReadInItsGroups) {
  const std::filesystem::path demo = std::filesystem::path(VEKO_SOURCE_DIR) / "demo";
  t.RunStep([&] { CloseGroupFiles(t.board()); });
  std::filesystem::remove(t.dir() / "main.hdr");
  std::filesystem::remove(t.dir() / "main.msg");
  for (const char* name : {"GROUP.INI", "MAIN.HDR", "MAIN.MSG", "GENERAL.HDR", "GENERAL.MSG"}) {
    std::filesystem::copy_file(demo / name, t.dir() / name);
  }
  t.dialogue()
      .Expect("Read (CR)")
      .Type("\r")
      .Expect("Press any key")
      .Type("x")
      .Expect("  Re:  Welcome to the VEKO demo board\n")
      .Expect("-- Demo SysOp\n")
      .Expect("Message # 1 (Lowest message):  1 reply\n")
      .Expect("Capture, Quit (ESC)\n: ")
      .Type("q\r")
      .Expect("Read (CR)")
      .Type("g\r")
      .Expect("  2.  General chatter\n")
      .Expect("  4.  Club room\n")
      .Expect("Enter group number")
      .Type("2\r")
      .Expect("GROUP changed to GENERAL")
      .Expect("Read (CR)")
      .Type("r\r")
      .Expect("Press any key")
      .Type("x")
      .Expect("Introduce yourself!")
      .Expect("Capture, Quit (ESC)\n: ")
      .Type("\x1b")
      .Expect("Read (CR)")
      .Type("q\r");
  Run([&] {
    OpenGroup(t.board(), "main");
    MessagesMenu(t.board());
  });
  EXPECT_THAT(Shown(), Not(HasSubstr("Inner circle")));
}

}  // namespace
}  // namespace messages
