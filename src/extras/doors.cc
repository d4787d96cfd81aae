#include "extras/doors.h"

#include <optional>
#include <string>

#include "batch/batch_runner.h"
#include "core/board.h"
#include "core/switches.h"
#include "extras/drop_files.h"
#include "extras/extras_menus.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "lists/numbered_list.h"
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

constexpr std::size_t kCodeKept = 9;

lists::NumberedList DoorList(core::Board& board) {
  lists::NumberedList list;
  list.keys = {"doors", "END_OF_DOORS=", "DOORS_SECURITY=", "DOORS_PASSWORD=", "DOORS_NAME="};
  list.text_key = "DOORS_TEXT=";
  list.value_key = "DOORS_CODE=";
  list.noun = "DOOR";
  list.listed_as = "DOORS";
  list.none_text = "No DOORS available~n";
  list.start_level = board.settings.new_user_security;
  list.password_failures = &board.call.door_password_failures;
  return list;
}

}  // namespace

void ListDoors(core::Board& board) { lists::ShowList(board, DoorList(board)); }

std::optional<lists::Listed> SelectDoor(core::Board& board, int number) {
  const lists::NumberedList list = DoorList(board);
  std::optional<lists::Listed> door = lists::Pick(board, list, number);
  if (!door) {
    lists::SayNotAvailable(board, list, number);
    return std::nullopt;
  }
  door->value = door->value.substr(0, kCodeKept);
  lists::LogSelected(board, list, door->name);
  return door;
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
  ListDoors(board);
  const io::Picker picker{"DOORS", "Enter door number", 4, [&] { ListDoors(board); },
                          [&](const io::Reply& reply) {
                            if (reply.value <= 0) return false;
                            const std::optional<lists::Listed> door =
                                SelectDoor(board, reply.value);
                            if (!door) return false;
                            OpenDoor(board, door->value);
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
    const io::Reply reply =
        io::AskMenu(board, "HOLD",
                    "Enter number of minutes to hold (1 - 99), Indefinately (CR), Quit (ESC)", 3);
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
      board.input.last.abort = false;
      while (!io::Pause(board, 3600, true).abort) continue;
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
