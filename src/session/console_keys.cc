#include "session/console_keys.h"

#include <string>

#include "io/output.h"
#include "io/prompt_input.h"
#include "io/status_file.h"
#include "io/status_line.h"
#include "logs/node_log.h"
#include "rights/access.h"
#include "session/chat.h"
#include "session/program_end.h"
#include "text/dates.h"
#include "text/text.h"
#include "users/user_record.h"

namespace session {

namespace {

using text::BlankNum;

constexpr const char* kHelpLines[10] = {
    "F1:  Cycles through list of F key assignments",
    "F2:  Shows who's on line and where they're calling from",
    "F3:  Toggles the local speaker on and off",
    "F4:  Displays extended caller information",
    "F5:  Toggles the local screen on and off",
    "F6:  Forces caller into CHAT mode",
    "F7:  Reserves next available call for local SysOp's use",
    "F8:  Disconnects caller without warning",
    "F9:  Displays current day, date and time",
    "F10:  Clears this message line",
};

std::string CallerLine(Board& board, int position) {
  const core::CallState& call = board.call;
  const core::UserRecord& user = call.user;
  switch (position) {
    case 1:
      return "Caller number: " + BlankNum(call.call_number) + "  Baud rate:  " + call.line_speed;
    case 2:
      return "Access level: " + BlankNum(user.access_level) +
             " minute(s)  Security level: " + BlankNum(user.security_level);
    case 3:
      return "DLs: " + BlankNum(user.downloads) + "  ULs: " + BlankNum(user.uploads);
    case 4:
      return "System DL/UL ratio: " + BlankNum(board.settings.download_upload_ratio) +
             ":1  Caller DL/UL ratio: " + BlankNum(users::UserRatio(user)) + ":1";
    case 5:
      return "Registered:  " + user.registered_date + "  Last on:  " + call.last_on;
    case 6:
      return "Times on: " + BlankNum(user.times_on);
    case 7:
      return "Time in:  " + text::ShortTime(user.last_on_time) +
             "  Time used: " + BlankNum(rights::SessionMinutes(board)) + " minute(s)";
    default:
      return "Time remaining: " + BlankNum(rights::MinutesLeft(board)) + " minute(s)";
  }
}

}  // namespace

void ConsoleNote(const io::Terminal& t, std::string_view text, bool blank_first) {
  io::LocalNotice(t, text, blank_first);
}

void HandleFunctionKey(Board& board, int key) {
  core::EventState& events = board.events;
  core::CallState& call = board.call;
  const bool on_line = call.SomebodyOnLine();
  const bool logged_in = !call.last_on.empty();
  switch (key) {
    case 1:
      events.f1_position = events.f1_position % 10 + 1;
      io::ShowStatus(board,
                     std::string(kHelpLines[events.f1_position - 1]) + "  (Press F1 for MORE)");
      break;
    case 2:
      io::ShowStatus(board, on_line
                                ? call.first_name + " " + call.last_name + " - " + call.calling_from
                                : "Nobody's on line");
      break;
    case 3:
      board.screen.speaker_on = !board.screen.speaker_on;
      io::ShowStatus(board, std::string("Speaker is ") + (board.screen.speaker_on ? "ON" : "OFF"));
      if (board.screen.speaker_on) board.os.console.Write("\a");
      io::WriteStatusFile(board, "speaker.log", board.screen.speaker_on);
      break;
    case 4:
      if (!on_line) {
        io::ShowStatus(board, "Nobody's on line");
      } else if (!logged_in) {
        io::ShowStatus(board, "Caller is not logged in");
      } else {
        events.f4_position = events.f4_position % 8 + 1;
        io::ShowStatus(board, CallerLine(board, events.f4_position) + "  (Press F4 for MORE)");
      }
      break;
    case 5:
      io::ShowStatus(board, "Screen is " + io::SwitchScreen(board, board.screen.screen_on));
      break;
    case 6:
      if (!on_line) {
        io::ShowStatus(board, "Can't CHAT - Nobody's on line!");
      } else if (!logged_in) {
        io::ShowStatus(board, "Can't CHAT - Caller is not logged in");
      } else if (!events.chat_armed) {
        events.chat_armed = true;
        io::ShowStatus(board, "Press F6 again to CHAT or F10 to CANCEL");
      } else {
        events.chat_armed = false;
        Chat(board, true);
      }
      break;
    case 7:
      if (!call.remote) {
        io::ShowStatus(board, "Can't RESERVE system - Nobody's on line!");
      } else {
        events.reservation = true;
        io::ShowStatus(board,
                       "Next call RESERVED for local SysOp - Press F10 to CANCEL reservation");
      }
      break;
    case 8:
      if (!call.remote) {
        io::ShowStatus(board, "Can't DISCONNECT - Nobody's on line!");
        break;
      }
      ++events.disconnect_count;
      if (events.disconnect_count == 1) {
        io::ShowStatus(board, "Press F8 again to DISCONNECT caller or F10 to CANCEL");
        break;
      }
      io::ShowStatus(board, "DISCONNECTING caller");
      logs::WriteNodeLog(board, "Local SysOp DISCONNECTED CALLER via F8");
      io::RemoveInputCursor(board);
      ProgramEnd(board, false, 0);
    case 9:
      io::ShowStatus(board, text::DateTimeText(board.os.clock.Now()));
      break;
    case 10:
      if (events.disconnect_count > 0 || events.chat_armed || events.reservation) {
        events.disconnect_count = 0;
        events.chat_armed = false;
        events.reservation = false;
        io::ShowStatus(board,
                       "All pending F key actions CANCELLED - Press F10 again to clear this line");
      } else {
        io::ClearStatus(board);
      }
      break;
    default:
      break;
  }
}

}  // namespace session
