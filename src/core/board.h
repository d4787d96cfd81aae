// The run-wide state of one run of the board, handed down to every operation:
// the platform behind its interfaces, the switches and settings, and each
// subsystem's own part of the state.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "core/input_state.h"
#include "core/library_state.h"
#include "core/line_state.h"
#include "core/message_state.h"
#include "core/node_log_state.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "core/sharing_state.h"
#include "core/switches.h"
#include "core/user_account.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/port.h"
#include "platform/printer.h"
#include "platform/process_runner.h"

namespace core {

class SessionHooks;

struct Platform {
  platform::Console& console;
  platform::Clock& clock;
  platform::Port& port;
  platform::Printer& printer;
  platform::FileSystem& files;
  platform::ProcessRunner& runner;  // batch files and the programs they start
};

// Who is on line and what the log-in established.
struct CallState {
  bool remote = false;                 // a caller is connected through the line
  bool local_mode = false;             // the SysOp uses the board at the console
  std::int32_t call_number = 0;        // CALL.LOG
  std::int32_t stored_call_count = 0;  // what CALL.LOG held when it was last read
  std::string line_speed = "300";      // BAUD_RATE at start-up, the connect speed once answered
  std::string last_on;  // empty before log-on, then "Today" or the previous LastOnDate
  std::string first_name, last_name, password, calling_from;  // as entered at log-in
  UserRecord user;                                            // the current user record
  int user_number = 0;  // its record number, 0 = not in USER.LOG
  // The record as this line last read or wrote it: a save stores only the
  // fields in which `user` differs from it (users/current_user.h).
  UserRecord user_as_stored;
  double logon_time = 0;        // seconds since midnight, taken after the log-on update
  bool logon_recorded = false;  // the log-on update wrote the record and took the log-on time
  bool admitted = false;        // the admission checks passed: errors now return to MAIN
  bool one_minute_warned = false;
  bool port_open = false;
  bool quit_to_dos = false;  // the READY menu's Quit: exit code 1
  // Wrong entries in a row at the door passwords and at the DOS password.
  int door_password_failures = 0;
  int dos_password_failures = 0;

  bool SomebodyOnLine() const { return remote || local_mode; }
};

// The console function keys, the session timer and the SysOp's pending actions.
struct EventState {
  bool keys_enabled = false;
  std::deque<int> pending_keys;  // F1-F10 pressed, waiting for the event service
  int f1_position = 0;
  int f4_position = 0;
  bool chat_armed = false;
  int disconnect_count = 0;
  bool reservation = false;
  bool chat_active = false;
  int page_length = 0;
  bool status_busy = false;
  std::string status_text;  // what the status line shows now

  int held = 0;  // EventsHeld guards in force: F-keys and the timer wait

  bool timer_armed = false;
  double timer_deadline = 0;  // monotonic seconds

  // What the board does meanwhile while it waits at READY with nobody on
  // line (the message network's passes); serviced with the events.
  std::function<void()> idle;
};

struct ErrorState {
  int context = 0;      // the error-context code
  bool file_ok = true;  // the last text-file open succeeded
  int counter = 0;      // reports in this run
  bool ending = false;  // ProgramEnd is under way
};

struct Board {
  explicit Board(Platform os_in) : os(os_in) {}
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  Platform os;
  Switches switches;
  // The VEKO.INI settings: read once at start-up (LoadSettings), then fixed
  // for the run.
  const Settings& settings = settings_;
  ScreenState screen;
  InputState input;
  NodeLogState node_log;
  CallState call;
  EventState events;
  ErrorState errors;
  MessageState messages;
  LibraryState library;
  LineState line;
  SharingState sharing;
  // The session's side of the board, installed before the run starts.
  SessionHooks* hooks = nullptr;

  // Today's date and the time now, as the clock gives them.
  std::string Today() { return os.clock.Now().date; }
  bool Has(std::string_view s) const { return switches.Has(s); }
  // This run takes the board-wide lock: a line of several (/SH), or
  // veko --maintenance.
  bool SharesBoard() const { return Has("/SH") || sharing.maintenance_command; }
  // No other line can be at the board's files now: this run is the only
  // line (no /SH), or holds the board-wide lock exclusively. Only then is
  // the maintenance decided and run, and what a cut-short rebuild or scroll
  // left finished or undone.
  bool AloneOnBoard() const { return !SharesBoard() || sharing.board_lock.exclusive(); }
  void LoadSettings(const Settings& settings) { settings_ = settings; }

 private:
  Settings settings_;
};

}  // namespace core
