#include "extras/doors.h"

#include <string>

#include "batch/batch_runner.h"
#include "config/record_list.h"
#include "core/board.h"
#include "core/switches.h"
#include "extras/drop_files.h"
#include "extras/extras_menus.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "logs/node_log.h"
#include "rights/access.h"
#include "store/who_is_on.h"
#include "text/text.h"

namespace extras {

namespace {

using rights::HasLevel;
using rights::LevelTest;

constexpr int kCoSysopLevel = 998;
constexpr int kSysopLevel = 999;

// The list's numbers: right-aligned in 3 columns, the sign position included.
std::string DoorNumber(int count) {
  const std::string text = "   " + text::BlankNum(count);
  return text.substr(text.size() - 3);
}

constexpr config::RecordListKeys kDoorsIni{"doors", "END_OF_DOORS=", "DOORS_SECURITY=",
                                           "DOORS_PASSWORD=", "DOORS_NAME="};

}  // namespace

bool SelectDoor(core::Board& board, int number, std::string& name, std::string& code) {
  const bool listing = number == 0;
  int count = 0;
  bool listed = false;
  bool found = false;
  int line_counter = 0;
  config::ReadRecordList(
      board, kDoorsIni, board.settings.new_user_security, [&](const config::ListLine& entry) {
        io::PollKey(board, false);
        if (board.input.abort) return false;
        const std::string& key = entry.line.key;
        const bool passes = HasLevel(board, LevelTest::kMenu, entry.level);
        if (key == "DOORS_TEXT=" && listing && passes) {
          io::Out(board, entry.line.value.substr(0, 50));
          io::MorePrompt(board, line_counter, false);
        } else if (key == "DOORS_NAME=" && listing && passes) {
          count = count >= 999 ? 1 : count + 1;
          if (!listed) io::Out(board, "");
          listed = true;
          io::Out(board, DoorNumber(count) + ".  " + entry.name);
          io::MorePrompt(board, line_counter, false);
        } else if (key == "DOORS_CODE=" && !listing && passes) {
          count = count >= 999 ? 1 : count + 1;
          if (count != number) return true;
          if (!entry.password.empty() && !HasLevel(board, LevelTest::kPlain, kCoSysopLevel) &&
              !rights::PasswordGate(board, "doors_password", entry.name, "door", entry.password,
                                    board.call.door_password_failures)) {
            return false;
          }
          found = true;
          name = entry.name;
          code = entry.line.value.substr(0, 9);
          return false;
        }
        return true;
      });

  if (listing) {
    if (!listed && !board.input.abort) {
      io::Out(board, "");
      io::Out(board, "No DOORS available~n");
    } else {
      int counter = line_counter + 4;
      io::MorePrompt(board, counter, false);
      logs::WriteNodeLog(board, "Displayed DOORS list");
    }
    return false;
  }
  if (!found) {
    io::Out(board, "");
    io::Out(board, "DOOR [" + text::BlankNum(number) + " ] is not available~n");
    return false;
  }
  logs::WriteNodeLog(board, "Selected " + text::Upper(name) + " door");
  return true;
}

std::string DoorsCommandLine(core::Board& board, std::string_view code) {
  const core::CallState& call = board.call;
  return "doors.bat " + std::string(code) + " " + board.settings.com_port_text + " " +
         call.line_speed + text::BlankNum(call.user_number) + " " + call.first_name + " " +
         call.last_name + text::BlankNum(call.user.access_level) +
         text::BlankNum(call.user.security_level) + text::BlankNum(rights::MinutesLeft(board)) +
         " " + text::BlankNum(call.local_mode ? -1 : 0) + " " +
         text::BlankNum(call.remote ? -1 : 0);
}

void OpenDoor(core::Board& board, std::string_view code) {
  if (rights::MinutesLeft(board) <= 5 && !HasLevel(board, LevelTest::kPlain, kCoSysopLevel)) {
    io::Out(board, "");
    io::Out(board, "INSUFFICIENT TIME REMAINING~n");
    return;
  }
  io::Out(board, "");
  io::Out(board, "Opening DOOR~ndd");
  store::SetDoing(board, "In door " + std::string(code));
  batch::TransferTimer timer(board);
  {
    const std::string command_line = DoorsCommandLine(board, code);
    DropFiles drop_files(board);
    batch::RunBatch(board, command_line, true);
  }
  io::Out(board, "");
  io::Out(board, "Closed DOOR~ndd");
  timer.Stop();
}

void DoorsMenu(core::Board& board) {
  if (!HasLevel(board, LevelTest::kPlain, board.settings.security_to_open_doors)) {
    io::Out(board, "");
    io::Out(board, "Can't open DOORS - Your security level isn't high enough~n");
    return;
  }
  std::string name, code;
  SelectDoor(board, 0, name, code);
  const io::Picker picker{"DOORS", "Enter door number", 4, [&] { SelectDoor(board, 0, name, code); },
                          [&](const io::Reply& reply) {
                            if (reply.value <= 0) return false;
                            if (!SelectDoor(board, reply.value, name, code)) return false;
                            OpenDoor(board, code);
                            return true;  // back to the MAIN menu
                          }};
  io::RunPicker(board, picker);
}

void DropToDos(core::Board& board) {
  if (!HasLevel(board, LevelTest::kPlain, kSysopLevel)) {
    io::Out(board, "");
    io::Out(board, "Only the SysOp has access to the DOS command~n");
    return;
  }
  if (!board.call.remote && !board.switches.DateSwitchGiven(board.Today())) {
    io::Out(board, "");
    io::Out(board, "Can't DROP TO DOS from LOCAL mode~n");
    return;
  }
  if (!io::YesNo(board, "Drop to DOS")) return;
  const std::string& password = board.settings.sysop_dos_password;
  if (!rights::PasswordGate(board, "sysop_dos_password", "Drop to DOS", "drop to DOS", password,
                            board.call.dos_password_failures)) {
    return;
  }
  io::Out(board, "");
  io::Out(board, "Dropping to DOS - Type EXIT to return to VEKO");
  logs::WriteNodeLog(board, "Dropped to DOS~ndc");
  batch::TransferTimer timer(board);
  batch::RunBatch(board, "dos.bat", true);
  io::Out(board, "");
  io::Out(board, "Returned from DOS");
  logs::WriteNodeLog(board, "Returned from DOS~ndc");
  timer.Stop();
  // Whoever is at the line now must prove to be the SysOp again.
  while (!rights::PasswordGate(board, "sysop_dos_password", "Return from DOS", "return from DOS",
                               password, board.call.dos_password_failures)) {
  }
}

void HoldSystem(core::Board& board) {
  for (;;) {
    const io::Reply reply = io::AskMenu(
        board, "HOLD", "Enter number of minutes to hold (1 - 99), Indefinately (CR), Quit (ESC)", 3);
    if (reply.Is("q") || reply.abort) return;
    const int minutes = core::Clamp(reply.value, 0, 99, 9);
    const std::string text =
        minutes == 0 ? "indefinately" : "for" + text::BlankNum(minutes) + " minute(s)";
    io::Out(board, "");
    io::Out(board, "On HOLD " + text + " - Press ESC to Quit");
    logs::WriteNodeLog(board, "Put system on HOLD~ndc");
    batch::TransferTimer timer(board);
    if (minutes > 0) {
      io::Pause(board, minutes * 60.0, true);  // any key ends it early
    } else {
      // Only an abort key (ESC, Ctrl-K, Ctrl-X, "~") ends it; another key
      // just starts the wait again.
      board.input.abort = false;
      while (!board.input.abort) io::Pause(board, 3600, true);
    }
    logs::WriteNodeLog(board, "Took system off HOLD~ndc");
    timer.Stop();
  }
}

void RunDailyBatch(core::Board& board) {
  io::Out(board, "");
  io::Out(board, "Running DAILY.BAT... ~;");
  batch::RunBatch(board, "daily.bat", false);
  io::Out(board, "");
  logs::WriteNodeLog(board, "Ran DAILY.BAT");
}

}  // namespace extras
