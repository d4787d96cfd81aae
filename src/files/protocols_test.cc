// The protocol prompt in-process: the list of PROTOCOL.INI with the free
// space or the file's size under it, and the protocol the caller picks.
#include "files/protocols.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/board.h"
#include "logs/node_log.h"
#include "testing/library_fixture.h"

namespace files {
namespace {

using ::testing::ElementsAre;
using testing_support::Shown;
using testing_support::TestBoard;
using testing_support::WriteLibrary;

constexpr const char* kProtocolPrompt = "Enter protocol number, List (CR), Quit (ESC)\n: ";

// The whole screen and log on a short page: the list with its More prompts
// and the file's size, the list again, a number not there, a selection.
TEST(ChooseProtocol, TheScreensByteForByte) {
  TestBoard t;
  t.LogOnForTest();
  WriteLibrary(t);
  t.board().call.user.screen_length = 3;
  t.dialogue()
      .Whenever("Abort (ESC)", "x")
      .Expect(kProtocolPrompt)
      .Type("\r")
      .Expect(kProtocolPrompt)
      .Type("x\r")
      .Expect(kProtocolPrompt)
      .Type("3\r")
      .Expect(kProtocolPrompt)
      .Type("2\r");
  std::optional<lists::Listed> protocol;
  t.RunStep([&] {
    protocol = ChooseProtocol(t.board(), Direction::kDownload, "files\\games\\TETRIS.ZIP");
  });
  logs::FlushNodeLog(t.board(), false);
  EXPECT_TRUE(t.dialogue().done());
  ASSERT_TRUE(protocol);
  EXPECT_EQ(protocol->name, "Zmodem");
  EXPECT_EQ(protocol->value, "Z");
  EXPECT_EQ(Shown(t),
            "\n"
            "Choose your DOWNLOAD PROTOCOL\n"
            "Pick one\n"
            "\n"
            "  1.  Xmodem\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                           "
            "2.  Zmodem\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                         \n"
            "File size is 300 bytes\n"
            "\n"
            "Enter protocol number, List (CR), Quit (ESC)\n"
            ":  \n"
            "Pick one\n"
            "\n"
            "  1.  Xmodem\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                           "
            "2.  Zmodem\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                         \n"
            "File size is 300 bytes\n"
            "\n"
            "Enter protocol number, List (CR), Quit (ESC)\n"
            ": x \n"
            "Pick one\n"
            "\n"
            "  1.  Xmodem\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                           "
            "2.  Zmodem\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                         \n"
            "File size is 300 bytes\n"
            "\n"
            "Enter protocol number, List (CR), Quit (ESC)\n"
            ": 3 \n"
            "\n"
            "PROTOCOL [ 3 ] is not available\n"
            "Pick one\n"
            "\n"
            "  1.  Xmodem\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                           "
            "2.  Zmodem\n"
            "More (CR), Nonstop (SPACE), Abort (ESC)                                         \n"
            "File size is 300 bytes\n"
            "\n"
            "Enter protocol number, List (CR), Quit (ESC)\n"
            ": 2 \n");
  EXPECT_THAT(t.NodeLog(), ElementsAre("Displayed PROTOCOL list", "File size is 300 bytes",
                                       "Displayed PROTOCOL list", "File size is 300 bytes",
                                       "Displayed PROTOCOL list", "File size is 300 bytes",
                                       "PROTOCOL [ 3 ] is not available", "Displayed PROTOCOL list",
                                       "File size is 300 bytes", "Selected ZMODEM protocol"));
}

}  // namespace
}  // namespace files
