#include "session/syntax_screen.h"

#include <iterator>
#include <string>
#include <string_view>

#include "io/output.h"
#include "io/prompts.h"
#include "logs/node_log.h"

namespace session {

namespace {

// One switch as the syntax screen lists it, and its words for --help where
// the screen's do not fit (the screen's own "this screen", a switch that
// does nothing on this board).
struct SwitchEntry {
  std::string_view name;  // "/AN[SICRLF]"
  std::string_view text;
  std::string_view help = {};
  bool starred = false;  // the screen marks /RU with "*"
};

// The switches of the syntax screen, in its order: the first page ends
// after /MA.
constexpr SwitchEntry kListedSwitches[] = {
    {"/?", "Display this screen", "Display the syntax screen (five pages at the console)"},
    {"/AN[SICRLF]", "Generate CR/LF after displaying line of ANSI text"},
    {"/BL[OCK]", "Use full-cell cursor"},
    {"/CA[NADA]", "Run in Canadian mode"},
    {"/CO[LOR]", "Override auto-attributes and use color"},
    {"/DA[SH]", "Use dash-style cursor"},
    {"/DE[BUG]", "Run in debug mode"},
    {"/DO[WN]", "Run board in 'down' mode"},
    {"/DL[ALL]", "Allow downloading of FILES.LST files"},
    {"/E7[1]", "Override default parameters of N81 and use E71"},
    {"/ER[RRORLOG]", "Log error messages to the printer"},
    {"/FL[ASH]", "Use blinking cursor"},
    {"/HA[LF]", "Use half-cell cursor"},
    {"/HE[LP]", "Display this screen", "Display the syntax screen, as /? does"},
    {"/IG[NOREDCD]", "Ignore the state of DCD (data carrier detect)"},
    {"/LP[TLOG]", "Redirect NODE.LOG output to the printer"},
    {"/MA[TCHLEVELS]", "Require exact matches on security level comparisons"},
    {"/NU[LLMODEM]", "Run at fixed baud rate and skip modem initialization"},
    {"/OP[TIMIZE]", "Override auto-maintenance and force maintenance"},
    {"/PU[BLIC]", "Disallow private messages"},
    {"/RA[TIOFREE]", "Ignore DL/UL ratios"},
    {"/RE[SUME]", "Ignore 'Device I/O error' (error 57)"},
    {"/RU[N]", "Run VEKO without any other command-line options", {}, true},
    {"/RX[B]:####", "Set receive buffer to #### bytes (1 - 9999)"},
    {"/S2=###", "Use alternate escape code ### (001 - 127)"},
    {"/SK[IPATZ]", "Skip resetting modem with ATZ command"},
    {"/SO[LID]", "Use nonblinking cursor"},
    {"/ST[ACK]:#####", "Increase stack space by ##### bytes (1024 - 10240)",
     "Accepted and checked (1024 - 10240); no effect here"},
    {"/SU[PPRESSLOG]", "Suppress NODE.LOG output",
     "No effect here (/NO suppresses NODE.LOG output)"},
    {"/TH[IN]", "Use 1 scan-line cursor"},
    {"/TX[B]:###", "Set transmit buffer to ### bytes (1 - 999 [auto])"},
    {"/US[ERDEF]", "Display USERDEF.BLT file with every log on"},
};
constexpr std::size_t kFirstPageSwitches = 17;

// The switches the syntax screen leaves out. Its pages are full and keep
// their lines as they are, so a switch of this board's own (the line
// number) is listed here and in --help only.
constexpr SwitchEntry kUnlistedSwitches[] = {
    {"/MO[NO]", "Black background and border even on a color screen"},
    {"/NO[LOG]", "Write nothing to NODE.LOG"},
    {"/SH[ARE]", "Shared operation: text files locked, retried while in use"},
    {"/SY[SOP]", "Register the first local caller as SysOp (level 999)"},
    {"/MM-DD-YYYY", "Today's date: test mode, no batch file is run"},
    {"/LI[NE]:##", "Serve line ## (1 - 16) of a board of several lines"},
};

// "          /AN[SICRLF]    = Generate CR/LF ...": the name in a column of 15.
std::string SyntaxLine(std::string_view prefix, const SwitchEntry& entry) {
  std::string line(prefix);
  line.resize(10, ' ');
  line += entry.name;
  line.resize(25, ' ');
  return line + "= " + std::string(entry.text);
}

constexpr std::string_view kSwitchesTrailer[] = {
    "",
    "Errorlevels:  0 = Program terminated normally",
    "              1 = Quit (ESC) entered at READY menu",
    "",
    "Notes:  1.  If [d:][path] are not specified the default directory is assumed",
    "        2.  Only the first two characters of option names are required",
    "        3.  Options can be entered in upper or lower case",
    "        4.  Multiple options can be specified",
};

constexpr std::string_view kSystemFilesPage[] = {
    "",
    "System files:  BBS      BAT   Loads and recycles VEKO",
    "               DAILY    BAT   Performs routine tasks once daily",
    "               DOORS    BAT   Manages external 'door' programs",
    "               DOS      BAT   Provides link between VEKO and DOS",
    "               FTX      BAT + Manages file transfers (up/downloads)",
    "               INSTALL  BAT   Installs VEKO on a hard disk",
    "               filename BLT   General bulletin files",
    "               DATE#### BLT   Displayed on date #### (Jan. 1 = 0101)",
    "               DAY##    BLT   Displayed on day ## (Sun. = 01, Sat. = 07)",
    "               DOWN     BLT   Displayed after log-on when in 'down' mode",
    "               DOWNLOAD BLT   Displayed before downloads",
    "               FILES    BLT   Displayed upon entry to the FILES menu",
    "               GOODBYE  BLT   Displayed after log-off",
    "         group_filename BLT   Displayed after entering specified message group",
    "               HELLO    BLT   Displayed after log-on",
    "               HOUR##   BLT   Displayed during hour ## (01 - 23)",
    "               LEVEL### BLT   Displayed to security level ### users (000 - 999)",
    "               LOGIN    BLT   Displayed before log-in",
    "               MENU     BLT   Bulletins menu",
    "               MESSAGES BLT   Displayed upon entry to the MESSAGES menu",
    "               MONTH##  BLT   Displayed during month ## (Jan. = 01, Dec. = 12)",
    "               NEWS     BLT   Displayed after HELLO.BLT",
};

constexpr std::string_view kMoreSystemFilesPage[] = {
    "               NEWUSER  BLT   Displayed once to new users",
    "               PRIVATE  BLT   Displayed after log-on when in 'private' mode",
    "               UPLOAD   BLT   Displayed before uploads",
    "               USERDEF  BLT   Displayed after NEWS.BLT",
    "               VEKO     EXE * VEKO program",
    "               filename HDR x Message group message header files",
    "               filename INC   Include files for messages",
    "               VEKO     INI   General initialization file",
    "               DOORS    INI   Doors initialization file",
    "               FILES    INI   File areas initialization file",
    "               GROUP    INI   Message group initialization file",
    "               PROTOCOL INI + Transfer protocols initialization file",
    "               CALL     LOG x Call totals",
    "               INDEX    LOG x USER.LOG index pointers",
    "               SCREEN   LOG x Screen status file",
    "               SPEAKER  LOG x Speaker status file",
    "               USER     LOG x Central database of system users",
    "               FILES    LST   Files area directory listings",
    "               filename MSG x Message group message files",
    "               filename POL   Questionnaires",
    "               filename PTR x Message group message pointer files",
    "               filename RSP   Questionnaire responses",
};

// Holds "~" characters, which the output writer would take for a control
// code: written straight to the console.
constexpr std::string_view kCommandsPage[] = {
    "               filename WTG x Mail-waiting header files",
    "",
    "                            * = Do not edit",
    "                            + = Edit only if experienced batch file programmer",
    "                            x = Created by VEKO at run time; do not edit",
    "",
    "System subdirectories:  BAK       Directory where backup files are stored",
    "                        WAITING   Directory where .WTG files are stored",
    "",
    ".BLT and .POL file commands:  ~      Inhibit display of text line following",
    "                              ~?##   Prompt for ## line(s) of input (00 - 99)",
    "                              ~F     Toggle force-read mode on and off",
    "                              ~N     Display file nonstop",
    "                              ~P##   Pause display for ## second(s) (00 - 99)",
    "                              ~S     Stop display and print 'More' prompt",
    "",
    "Notes:  1.  The ~? command works only with .POL files; puts input in .RSP files",
    "        2.  The first ~F command turns force-read on, the next toggles it off",
    "        3.  The ~S command turns nonstop mode off and sets line counter to 0",
    "        4.  There must not be spaces between ~ and command characters",
    "        5.  A ~ followed by a space is interpreted as a comment",
};

template <std::size_t N>
void ShowPage(Board& board, const std::string_view (&page)[N]) {
  for (std::string_view line : page) io::Out(board, line);
  io::LocalPressAnyKey(board);
}

}  // namespace

void ShowSyntaxScreen(Board& board) {
  platform::Console& console = board.os.console;
  console.ShowHardwareCursor(true);
  console.MoveCursor(console.Row() > 1 ? console.Row() - 1 : 1, 1);

  io::Out(board, "Syntax is [d:][path]VEKO [/options]");
  io::Out(board, "");
  for (std::size_t i = 0; i < std::size(kListedSwitches); ++i) {
    const SwitchEntry& entry = kListedSwitches[i];
    io::Out(board, SyntaxLine(i == 0 ? "Options:" : entry.starred ? "*" : "", entry));
    if (i + 1 == kFirstPageSwitches) io::LocalPressAnyKey(board);
  }
  ShowPage(board, kSwitchesTrailer);
  ShowPage(board, kSystemFilesPage);
  ShowPage(board, kMoreSystemFilesPage);
  for (std::string_view line : kCommandsPage) {
    console.Write(line);
    console.NewLine();
  }
  io::LocalPressAnyKey(board);

  logs::WriteNodeLog(board, "Displayed VEKO INVOCATION SYNTAX & SYSTEM HELP");
}

std::string CommandLineHelp() {
  std::string text =
      "Usage: veko [--maintenance] /SWITCH...\n"
      "       veko --network | --help | --version\n"
      "\n"
      "Runs one call of the VEKO bulletin board in the current directory (the board\n"
      "directory) and ends; the loader bbs.sh beside the board's files starts the next\n"
      "run. At least one switch must be given: /RU runs the board with no other, and\n"
      "an empty command line shows the syntax screen.\n"
      "\n"
      "Options:\n"
      "  --maintenance   run the daily maintenance now (DAILY.BAT, USER.LOG regrouped\n"
      "                  and sorted, the message groups scrolled) and end without\n"
      "                  taking a call; the board must not be running meanwhile\n"
      "  --network       toss the mail binkd left in the inbound and pack what was\n"
      "                  written for the network now (NETWORK.INI), also while the\n"
      "                  board runs, and end\n"
      "  --help          show this help and end\n"
      "  --version       show the version and end\n"
      "\n"
      "Switches (a slash and two letters, in upper or lower case, anywhere on the\n"
      "command line; the syntax screen of /? lists all but the last six):\n";
  auto add = [&text](const SwitchEntry& entry) {
    std::string line = "  " + std::string(entry.name);
    line.resize(18, ' ');
    text += line + std::string(entry.help.empty() ? entry.text : entry.help) + "\n";
  };
  for (const SwitchEntry& entry : kListedSwitches) add(entry);
  for (const SwitchEntry& entry : kUnlistedSwitches) add(entry);
  text +=
      "\n"
      "Exit status:\n"
      "  0  the run ended normally (--maintenance: the maintenance ran to its end)\n"
      "  1  Quit (ESC) at the READY menu (--maintenance: the maintenance did not run\n"
      "     to its end; NODE.LOG says why; --network: no pass ran)\n"
      "  2  an unknown option\n"
      "\n"
      "The README.md of the source tree tells how to set up, run and maintain a board.\n";
  return text;
}

}  // namespace session
