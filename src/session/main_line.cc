#include "session/main_line.h"

#include <cstdint>
#include <string>

#include "config/system_settings.h"
#include "core/error_context.h"
#include "core/run_control.h"
#include "echo/network_pass.h"
#include "extras/extras_menus.h"
#include "files/files_menu.h"
#include "info/info_screens.h"
#include "io/display_file.h"
#include "io/error_line.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "io/status_file.h"
#include "io/status_line.h"
#include "line/com_port.h"
#include "logs/node_log.h"
#include "messages/messages_menu.h"
#include "modem/call_log.h"
#include "modem/modem_control.h"
#include "platform/memory_info.h"
#include "rights/access.h"
#include "session/board_lock.h"
#include "session/chat.h"
#include "session/console_keys.h"
#include "session/errors.h"
#include "session/events.h"
#include "session/maintenance.h"
#include "session/program_end.h"
#include "session/syntax_screen.h"
#include "session/system_menu.h"
#include "session/ways_in.h"
#include "store/line_files.h"
#include "store/who_is_on.h"
#include "text/dates.h"
#include "text/text.h"
#include "users/logon.h"
#include "users/settings_menu.h"

namespace session {

namespace {

// A file of another format than this board's ends the run; a missing or
// empty file is no error (an empty one is removed).
void CheckFileVersion(Board& board, std::string_view name) {
  auto path = board.os.files.Resolve(name);
  if (!path || !board.os.files.Exists(name)) return;
  platform::RecordFile file;
  if (file.Open(*path, false) != 0) return;
  if (file.Length() < 2) {
    file.Close();
    board.os.files.Remove(name);
    return;
  }
  unsigned char bytes[2] = {0, 0};
  file.ReadAt(0, bytes, 2);
  file.Close();
  const std::int16_t version = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
  if (version != 2) {
    io::ShowErrorLine(board, "Bad or outdated " + text::Upper(name) + " file", true);
    ProgramEnd(board, true, 0);
  }
}

}  // namespace

// The log-on passes false for clear, so that the text already on the caller's screen stays. The
// /SY warning goes to the status line, which is local.
void ShowBanner(Board& board, bool clear) {
  if (clear) io::ClearScreen(board);
  io::Out(board, "VEKO for Linux - single-line bulletin board system");
  io::Out(board, "Written and kept by the VEKO developers");
  if (board.Has("/SY")) {
    io::ShowStatus(board, "WARNING:  /SYSOP switch ACTIVE - the first local caller becomes SysOp");
  }
}

void StartUp(Board& board) {
  platform::Console& console = board.os.console;
  // The line's own files (its NODE.LOG first) before anything is logged.
  board.line.number = board.switches.LineNumber();
  store::PrepareLineFiles(board);
  // The stack reserve of /ST is read and checked; the host needs none.
  (void)core::Clamp(board.switches.Value("/ST", ':'), 1024, 10240, 1024);
  console.SetColour(7, 0);
  console.ShowHardwareCursor(false);
  while (console.ReadKey()) {
  }
  board.events.keys_enabled = true;

  const bool screen = io::ReadStatusFile(board, "screen.log");
  io::SwitchScreen(board, !screen);
  board.screen.speaker_on = io::ReadStatusFile(board, "speaker.log");
  if (board.screen.speaker_on) console.Tone(250, 1);

  ShowBanner(board, true);
  io::Out(board, "Initializing...");
  logs::WriteNodeLog(board, "");
  logs::WriteNodeLog(board, "Run started~ndc");

  logs::DebugTrace(board, board.switches.tail());
  const platform::MemoryFigures memory = platform::ReadMemoryFigures();
  logs::DebugTrace(board,
                   text::NumStr(memory.string_space) + " bytes temporary string space available");
  logs::DebugTrace(board, text::NumStr(memory.far_memory) + " bytes far memory available");
  logs::DebugTrace(board, text::NumStr(memory.stack_space) + " bytes stack space available");
  logs::DebugTrace(board, text::NumStr(memory.far_heap) + " bytes far heap space available");

  const std::string& tail = board.switches.tail();
  if (tail.empty() || board.Has("/?") || board.Has("/HE")) {
    ShowSyntaxScreen(board);
    ProgramEnd(board, false, 0);
  }
}

void ApplySettings(Board& board) {
  const core::Settings& settings = board.settings;
  logs::SetNodeLogBuffer(board, settings.node_log_buffer);
  const std::string printer =
      settings.printer.empty() ? core::Settings().printer : settings.printer;
  if (auto path = board.os.files.Resolve(printer)) board.os.printer.SetDestination(*path);
  board.call.line_speed = settings.baud_rate;
}

namespace {

// On a board of several lines this run takes its line's record of
// ONLINE.LOG; a line that another run serves already is not served twice.
void TakeLine(Board& board) {
  board.line.several = board.settings.lines > 1 || board.line.number > 1;
  const int error = store::OpenWhoIsOn(board);
  if (error == store::kLineTaken) {
    io::ShowErrorLine(
        board, "Line" + text::BlankNum(board.line.number) + " is served by another run", true);
    ProgramEnd(board, false, 1);
  }
  if (error != 0)
    io::ShowErrorLine(board, "ONLINE.LOG not opened - " + core::ErrorText(error), true);
}

}  // namespace

void PrepareSystem(Board& board) {
  config::LoadSystemSettings(board);
  ApplySettings(board);
  TakeLine(board);
  echo::LoadNetwork(board);
  modem::OpenComPort(board, false);
  EnterBoard(board);  // on a board of several lines: the board-wide lock
  CheckFileVersion(board, "user.log");
  CheckFileVersion(board, "main.hdr");
  OptimizeSystem(board, board.settings.message_scroll_rate);
  messages::OpenGroup(board, "main");
  MakeWaitingDirectory(board);
  ShareBoard(board);
  modem::ModemInit(board, true);
  modem::CallLogFile(board, modem::CallLogMode::kRead);
}

namespace {

// How callers reach a network line, under the banner where the SysOp still
// reads it (the READY screen clears what the loader printed before the run).
// On the console only: neither NODE.LOG nor a caller gets it.
void ShowWaysIn(Board& board) {
  const core::Settings& s = board.settings;
  if (s.com_port == 0) return;
  const std::string& device = s.com_port == 2 ? s.com2_device : s.com1_device;
  for (const std::string& line : CallersLines(device, platform::kScreenColumns - 1)) {
    io::LocalNotice(board, line, false);
  }
}

}  // namespace

void ReadyMenu(Board& board) {
  using Role = io::Command::Role;
  // A carrier before any call was answered means the line is out of step.
  if (line::CarrierLine(board)) throw core::BoardError(255);
  const std::string waiting = "Waiting for call # " + text::NumStr(board.call.call_number + 1LL);
  logs::WriteNodeLog(board, waiting);
  store::SetDoing(board, "Waiting for a call");
  bool local = false;
  const io::Menu menu{"READY",
                      {
                          {"Local", [&](auto&) { local = true; }, Role::kDefault},
                          {"Quit",
                           [&](auto&) {
                             logs::WriteNodeLog(board, "Quit to DOS from READY menu");
                             modem::GoOffHook(board);
                             ProgramEnd(board, true, 1);
                           },
                           Role::kQuit},
                      }};
  while (!local) {
    io::PollKey(board, true);
    ShowBanner(board, true);
    ShowWaysIn(board);
    for (const char* line : {"", "READY", ""}) io::Out(board, line);
    io::Out(board, waiting);
    io::Out(board, "");
    io::Out(board, io::PromptLine(menu) + "~:");
    io::Reply reply;
    {
      LetBoardGo(board);  // a line waiting for a call keeps no other from its maintenance
      const modem::CallAwaited awaiting(board);  // a call rings only here
      const echo::IdlePasses network(board);     // the network's mail meanwhile
      reply = io::PromptInput(board, menu.max_length);
    }
    // The group kept open may have been scrolled by another line meanwhile.
    if (HoldBoardForCall(board)) messages::OpenGroup(board, board.messages.group);
    if (!reply.local_key) return;  // the modem rang
    if (const io::Command* command = io::Choose(menu, reply)) command->run(reply);
  }
  board.call.local_mode = true;
  logs::WriteNodeLog(board, "LOCAL~ndc");
  modem::GoOffHook(board);
}

void ShowLogonFiles(Board& board) {
  const platform::ClockReading now = board.os.clock.Now();
  const std::string& last_on = board.call.last_on;
  const std::string mm = now.date.substr(0, 2), dd = now.date.substr(3, 2);
  const std::string hh = now.time.substr(0, 2);
  auto show = [&](std::string_view skip, const std::string& name) {
    io::ShowDisplayFile(board, skip, name, true, 0);
  };
  show(last_on, "hello.blt");
  show(last_on, "news.blt");
  show(board.Has("/US") ? std::string() : last_on, "userdef.blt");
  show(last_on, "month" + mm + ".blt");
  show(last_on, "day0" + std::to_string(text::Weekday(now.date)) + ".blt");
  show(last_on, "date" + mm + dd + ".blt");
  show(last_on, "hour" + hh + ".blt");
  if (board.call.user.times_on == 1) {
    show("", "newuser.blt");
    info::ShowCopyright(board, true);
  }
  const std::string level = "00" + text::NumStr(board.call.user.security_level);
  show(last_on, "level" + level.substr(level.size() - 3) + ".blt");
}

void MainMenu(Board& board) {
  using Role = io::Command::Role;
  const io::Menu menu{
      "MAIN",
      {
          {"Messages",
           [&](auto&) { RunUnit(board, "sub1", [&] { messages::MessagesMenu(board); }); },
           Role::kDefault},
          {"Files", [&](auto&) { RunUnit(board, "sub2", [&] { files::FilesMenu(board); }); }},
          {"Bulletins",
           [&](auto&) { RunUnit(board, "sub3", [&] { extras::BulletinsMenu(board); }); }},
          {"Polls", [&](auto&) { RunUnit(board, "sub3", [&] { extras::PollsMenu(board); }); }},
          {"Doors", [&](auto&) { RunUnit(board, "sub4", [&] { extras::DoorsMenu(board); }); }},
          {"Chat", [&](auto&) { Chat(board, false); }},
          {"Settings", [&](auto&) { RunUnit(board, "sub5", [&] { users::SettingsMenu(board); }); }},
          {"Info", [&](auto&) { RunUnit(board, "sub8", [&] { info::InfoMenu(board); }); }},
          // "g" (goodbye) quits too; the SysOp and CoSysOp get the SYSTEM menu instead.
          {"Quit",
           [&](auto&) {
             if (rights::HasLevel(board, rights::LevelTest::kPlain, 998)) {
               RunUnit(board, "sub6", [&] { SystemMenu(board); });
             } else {
               users::ConfirmLogOff(board);
             }
           },
           Role::kQuit, "qg"},
      }};
  io::RunMenu(board, menu);
}

namespace {

// The recovery point of the main line. An error raised while an error is
// being reported is reported in its turn; the error counter ends the run
// after ten at the most.
void Recover(Board& board, core::BoardError error) {
  for (;;) {
    try {
      ReportError(board, error, "main");
      return;
    } catch (const core::BoardError& next) {
      error = next;
    }
  }
}

}  // namespace

int RunBoard(Board& board) {
  try {
    try {
      StartUp(board);
      PrepareSystem(board);
      ReadyMenu(board);
      store::SetDoing(board, board.call.local_mode ? "Logging in" : "Answering a call");
      modem::AnswerCall(board);
      users::LogInAndAdmit(board);
      ShowBanner(board, false);
      io::Pause(board, 1, false);
      ShowLogonFiles(board);
      messages::ShowMailWaiting(board);
      users::AnnounceLogon(board);
    } catch (const core::BoardError& error) {
      Recover(board, error);  // before the caller is admitted this ends the run
    }
    for (;;) {
      try {
        MainMenu(board);
      } catch (const core::BoardError& error) {
        Recover(board, error);
      }
    }
  } catch (const core::RunEnded& ended) {
    return ended.exit_code;
  }
}

}  // namespace session
