// READ on a damaged group: a header numbered 0x7FFFFFFF (planted or left by
// a crash) neither wraps the message number nor keeps "Next" on one message
// for ever; the board says the file is damaged and walks its records.
#include "messages/reading.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/board.h"
#include "messages/current_group.h"
#include "messages/group_fixture.h"
#include "messages/messages_menu.h"
#include "testing/test_board.h"

namespace messages {
namespace {

using ::testing::Contains;
using testing_support::TestBoard;

TEST(ReadDamagedGroup, AHeaderNumberedAtTheTopIsDamageAndNextWalksOn) {
  TestBoard t;
  t.LogOnForTest();
  t.board().call.user.user_id = "TCTT1111";
  t.board().call.user.screen_length = 99;
  fixture::GroupBytes group = fixture::Group(3, 1, 1);
  group.hdr.replace(2 * kHeaderSize + 210, 4, fixture::Le32(0x7FFFFFFF));  // message 3's number
  t.WriteFile("main.hdr", group.hdr);
  t.WriteFile("main.msg", group.msg);
  t.RunStep([&] { OpenGroup(t.board(), "main"); });
  t.dialogue()
      .Expect("ERROR:  Damaged MAIN.HDR file - message numbers out of order")
      .Expect("Press any key")
      .Type("x")
      .Expect("Line 1 of message 1")
      .Expect("Message # 1 (Lowest message)")
      .Expect("Capture, Quit (ESC)\n: ")
      .Type("2147483647\r")  // the number the file holds
      .Expect("Highest message is # 3\n")
      .Expect("Capture, Quit (ESC)\n: ")
      .Type("\r")
      .Expect("Message # 2:")
      .Expect("Capture, Quit (ESC)\n: ")
      .Type("\r")
      .Expect("Message # 3 (Highest message)")
      .Expect("Capture, Quit (ESC)\n: ")
      .Type("\r")
      .Expect("Message # 3 (Highest message)")
      .Expect("Capture, Quit (ESC)\n: ")
      .Type("q\r");
  EXPECT_EQ(t.RunStep([&] { ReadCommand(t.board()); }), -1) << t.console().transcript();
  EXPECT_TRUE(t.dialogue().done()) << t.console().transcript();
  const std::string& out = t.console().transcript();
  EXPECT_EQ(out.find("ERROR:"), out.rfind("ERROR:"));  // said once
  EXPECT_THAT(t.NodeLog(),
              Contains("ERROR:  Damaged MAIN.HDR file - message numbers out of order"));
  // The caller's place is the third message, as the positions number it.
  EXPECT_EQ(t.ReadFile("main.ptr").substr(26, 4), fixture::Le32(3));
}

}  // namespace
}  // namespace messages
