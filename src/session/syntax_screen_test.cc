// The syntax screen of "/?": five pages on the local console, each held by
// "Press any key to continue", and one NODE.LOG line at the end.
#include "session/syntax_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "testing/test_board.h"

namespace session {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using testing_support::TestBoard;

std::vector<std::string> SplitPages(const std::string& transcript) {
  std::vector<std::string> pages;
  const std::string prompt = "Press any key to continue";
  std::size_t from = 0;
  for (std::size_t at; (at = transcript.find(prompt, from)) != std::string::npos;
       from = at + prompt.size()) {
    pages.push_back(transcript.substr(from, at - from));
  }
  pages.push_back(transcript.substr(from));
  return pages;
}

TEST(SyntaxScreen, FivePagesThenTheLogLine) {
  for (int start_row : {1, 2, 12}) {
    TestBoard t("/?");
    t.console().MoveCursor(start_row, 7);
    t.console().cursor_visible = false;
    t.dialogue()
        .Expect("Press any key to continue")
        .Do([&] {
          // The first line went to the start of the line above the cursor.
          const int first_row = start_row > 1 ? start_row - 1 : 1;
          EXPECT_EQ(t.console().ScreenRow(std::min(first_row, 24 - 19)),
                    "Syntax is [d:][path]VEKO [/options]");
        })
        .Type("x");
    for (int page = 2; page <= 5; ++page)
      t.dialogue().Expect("Press any key to continue").Type("x");

    EXPECT_EQ(t.RunStep([&] { ShowSyntaxScreen(t.board()); }), -1);
    EXPECT_TRUE(t.dialogue().done());
    EXPECT_TRUE(t.console().cursor_visible);

    const std::vector<std::string> pages = SplitPages(t.console().transcript());
    ASSERT_EQ(pages.size(), 6u);
    const struct {
      const char* first;
      const char* last;
      long lines;
    } expected[] = {
        {"Syntax is [d:][path]VEKO [/options]\n",
         "          /MA[TCHLEVELS] = Require exact matches on security level comparisons\n", 19},
        {"          /NU[LLMODEM]   = Run at fixed baud rate and skip modem initialization\n",
         "        4.  Multiple options can be specified\n", 23},
        {"\nSystem files:  BBS      BAT   Loads and recycles VEKO\n",
         "               NEWS     BLT   Displayed after HELLO.BLT\n", 23},
        {"               NEWUSER  BLT   Displayed once to new users\n",
         "               filename RSP   Questionnaire responses\n", 22},
        {"               filename WTG x Mail-waiting header files\n",
         "        5.  A ~ followed by a space is interpreted as a comment\n", 21},
    };
    for (int page = 0; page < 5; ++page) {
      EXPECT_THAT(pages[page], HasSubstr(expected[page].first)) << "page " << page + 1;
      EXPECT_THAT(pages[page], EndsWith(expected[page].last)) << "page " << page + 1;
      EXPECT_EQ(std::count(pages[page].begin(), pages[page].end(), '\n'), expected[page].lines)
          << "page " << page + 1;
    }
    // The tildes of the last page reach the screen as they are.
    EXPECT_THAT(pages[4], HasSubstr(".BLT and .POL file commands:  ~      Inhibit display of text "
                                    "line following\n"));
    EXPECT_THAT(pages[4], HasSubstr("                              ~P##   Pause display for ## "
                                    "second(s) (00 - 99)\n"));
    EXPECT_THAT(t.NodeLog(), ElementsAre("Displayed VEKO INVOCATION SYNTAX & SYSTEM HELP"));
  }
}

// The switch pages word for word, as the list they are made from must give them.
TEST(SyntaxScreen, TheSwitchPagesWordForWord) {
  TestBoard t("/?");
  for (int page = 1; page <= 5; ++page) t.dialogue().Expect("Press any key to continue").Type("x");
  t.RunStep([&] { ShowSyntaxScreen(t.board()); });
  const std::vector<std::string> pages = SplitPages(t.console().transcript());
  ASSERT_GE(pages.size(), 2u);
  const std::vector<std::string> first = {
      "Syntax is [d:][path]VEKO [/options]",
      "",
      "Options:  /?             = Display this screen",
      "          /AN[SICRLF]    = Generate CR/LF after displaying line of ANSI text",
      "          /BL[OCK]       = Use full-cell cursor",
      "          /CA[NADA]      = Run in Canadian mode",
      "          /CO[LOR]       = Override auto-attributes and use color",
      "          /DA[SH]        = Use dash-style cursor",
      "          /DE[BUG]       = Run in debug mode",
      "          /DO[WN]        = Run board in 'down' mode",
      "          /DL[ALL]       = Allow downloading of FILES.LST files",
      "          /E7[1]         = Override default parameters of N81 and use E71",
      "          /ER[RRORLOG]   = Log error messages to the printer",
      "          /FL[ASH]       = Use blinking cursor",
      "          /HA[LF]        = Use half-cell cursor",
      "          /HE[LP]        = Display this screen",
      "          /IG[NOREDCD]   = Ignore the state of DCD (data carrier detect)",
      "          /LP[TLOG]      = Redirect NODE.LOG output to the printer",
      "          /MA[TCHLEVELS] = Require exact matches on security level comparisons",
  };
  const std::vector<std::string> second = {
      "          /NU[LLMODEM]   = Run at fixed baud rate and skip modem initialization",
      "          /OP[TIMIZE]    = Override auto-maintenance and force maintenance",
      "          /PU[BLIC]      = Disallow private messages",
      "          /RA[TIOFREE]   = Ignore DL/UL ratios",
      "          /RE[SUME]      = Ignore 'Device I/O error' (error 57)",
      "*         /RU[N]         = Run VEKO without any other command-line options",
      "          /RX[B]:####    = Set receive buffer to #### bytes (1 - 9999)",
      "          /S2=###        = Use alternate escape code ### (001 - 127)",
      "          /SK[IPATZ]     = Skip resetting modem with ATZ command",
      "          /SO[LID]       = Use nonblinking cursor",
      "          /ST[ACK]:##### = Increase stack space by ##### bytes (1024 - 10240)",
      "          /SU[PPRESSLOG] = Suppress NODE.LOG output",
      "          /TH[IN]        = Use 1 scan-line cursor",
      "          /TX[B]:###     = Set transmit buffer to ### bytes (1 - 999 [auto])",
      "          /US[ERDEF]     = Display USERDEF.BLT file with every log on",
      "",
      "Errorlevels:  0 = Program terminated normally",
      "              1 = Quit (ESC) entered at READY menu",
      "",
      "Notes:  1.  If [d:][path] are not specified the default directory is assumed",
      "        2.  Only the first two characters of option names are required",
      "        3.  Options can be entered in upper or lower case",
      "        4.  Multiple options can be specified",
  };
  for (const auto& [page, lines] : {std::pair{0, first}, std::pair{1, second}}) {
    std::string expected;
    for (const std::string& line : lines) expected += line + "\n";
    EXPECT_THAT(pages[page], EndsWith(expected)) << "page " << page + 1;
  }
}

}  // namespace
}  // namespace session
