#include "extras/drop_files.h"

#include "core/board.h"
#include "core/version.h"
#include "rights/access.h"
#include "store/line_files.h"
#include "store/text_file.h"
#include "text/text.h"

namespace extras {

namespace {

// "03-07-1994" as "03/07/94"; anything else as "00/00/00".
std::string ShortDate(std::string_view date) {
  if (date.size() != 10) return "00/00/00";
  return std::string(date.substr(0, 2)) + "/" + std::string(date.substr(3, 2)) + "/" +
         std::string(date.substr(8, 2));
}

std::string HourMinute(double seconds_since_midnight) {
  const int minutes = static_cast<int>(seconds_since_midnight / 60) % 1440;
  const int hour = minutes / 60, minute = minutes % 60;
  return std::string(1, static_cast<char>('0' + hour / 10)) + static_cast<char>('0' + hour % 10) +
         ":" + static_cast<char>('0' + minute / 10) + static_cast<char>('0' + minute % 10);
}

std::string FullName(const core::CallState& call) { return call.first_name + " " + call.last_name; }

std::string BoardDirectory(core::Board& board) {
  std::string dir = board.os.files.board_dir().string();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

void WriteLines(core::Board& board, std::string_view name, const std::vector<std::string>& lines) {
  platform::TextFile file = store::OpenTextFile(board, name, store::OpenMode::kOutput);
  if (!board.errors.file_ok || !file.is_open()) return;
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  file.Write(text);
  file.Close();
}

}  // namespace

// The 52 lines of DOOR.SYS. What the board does not keep (phone numbers,
// birth date, conferences, file and message counts) is written as the form's
// empty value; the password is never written.
std::vector<std::string> DoorSysLines(core::Board& board) {
  const core::CallState& call = board.call;
  const core::UserRecord& user = call.user;
  const int left = rights::MinutesLeft(board);
  const bool on_line = call.remote;
  const std::string speed = on_line ? call.line_speed : "0";
  return {
      on_line ? "COM" + board.settings.com_port_text + ":" : "COM0:",  //  1 port, COM0: locally
      speed,                                                           //  2 connection speed
      "8",                                                             //  3 data bits
      text::NumStr(board.line.number),                                 //  4 node: the line
      speed,                                                           //  5 port speed
      "Y",                                                             //  6 local screen on
      "N",                                                             //  7 printer off
      "Y",                                                             //  8 page bell
      "Y",                                                             //  9 caller alarm
      FullName(call),                                                  // 10
      call.calling_from,                                               // 11
      "",                                                              // 12 home phone
      "",                                                              // 13 data phone
      "",                                               // 14 password: never given out
      text::NumStr(user.security_level),                // 15
      text::NumStr(user.times_on),                      // 16
      ShortDate(user.last_on_date),                     // 17 last call MM/DD/YY
      text::NumStr(static_cast<long long>(left) * 60),  // 18 seconds left
      text::NumStr(left),                               // 19 minutes left
      "GR",                                             // 20 ANSI graphics
      text::NumStr(user.screen_length),                 // 21
      "N",                                              // 22 expert mode
      "",                                               // 23 conferences
      "0",                                              // 24 conference
      "00/00/00",                                       // 25 expiry: none
      text::NumStr(call.user_number),                   // 26 USER.LOG record, 0 none
      "X",                                              // 27 protocol
      text::NumStr(user.uploads),                       // 28
      text::NumStr(user.downloads),                     // 29
      "0",                                              // 30 KB down today
      "0",                                              // 31 KB a day: no limit
      "00/00/00",                                       // 32 birth date
      BoardDirectory(board),                            // 33 board directory
      BoardDirectory(board),                            // 34
      board.settings.sysop,                             // 35
      FullName(call),                                   // 36 alias
      "00:00",                                          // 37 next event
      "N",                                              // 38 error-correcting link
      "N",                                              // 39 ANSI in NG mode
      board.Has("/SH") ? "Y" : "N",                     // 40 record locking
      "7",                                              // 41 default colour
      "0",                                              // 42 time credits
      ShortDate(user.last_on_date),                     // 43 last new-files scan
      HourMinute(call.logon_time),                      // 44 this call's log-on
      user.last_on_time.substr(0, 5),                   // 45 last call's time
      "0",                                              // 46 files a day
      "0",                                              // 47 files today
      "0",                                              // 48 KB up
      "0",                                              // 49 KB down
      "",                                               // 50 comment
      "0",                                              // 51 doors opened
      "0",                                              // 52 messages left
  };
}

// DOOR32.SYS. The door talks to the caller on its standard input and
// output (a terminal: the serial line, or the board's relay of a telnet
// call), so a caller's line is given as a serial line on handle 0.
std::vector<std::string> Door32SysLines(core::Board& board) {
  const core::CallState& call = board.call;
  return {
      call.remote ? "1" : "0",                   // 1 0 local, 1 a line on standard input
      "0",                                       // 2 handle: standard input
      call.remote ? call.line_speed : "0",       // 3 connection speed
      "VEKO " + std::string(core::kVersion),     // 4 board software
      text::NumStr(call.user_number),            // 5 USER.LOG record, 0 none
      FullName(call),                            // 6
      FullName(call),                            // 7 alias
      text::NumStr(call.user.security_level),    // 8
      text::NumStr(rights::MinutesLeft(board)),  // 9 minutes left
      "1",                                       // 10 ANSI
      text::NumStr(board.line.number),           // 11 node: the line
  };
}

DropFiles::DropFiles(core::Board& board) : board_(board) {
  WriteLines(board, store::LineFile(board.line.number, "door.sys"), DoorSysLines(board));
  WriteLines(board, store::LineFile(board.line.number, "door32.sys"), Door32SysLines(board));
}

DropFiles::~DropFiles() {
  board_.os.files.Remove(store::LineFile(board_.line.number, "door.sys"));
  board_.os.files.Remove(store::LineFile(board_.line.number, "door32.sys"));
}

}  // namespace extras
