#include "users/logon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "core/board.h"
#include "core/events.h"
#include "io/display_file.h"
#include "io/error_line.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "logs/node_log.h"
#include "rights/access.h"
#include "store/shared_text.h"
#include "store/text_file.h"
#include "store/who_is_on.h"
#include "text/text.h"
#include "users/current_user.h"
#include "users/logon_record.h"
#include "users/password_hash.h"

namespace users {

using core::Board;

namespace {

constexpr int kNameLength = 25;
constexpr int kAttemptSeconds = 60;  // each log-in attempt's minute

// The log-in's timers. Each attempt has its minute, as the session timer
// gives it (ONE MINUTE LEFT, then a minute of grace); the whole log-in, from
// LOGIN.BLT to admission, has LOGIN_TIMER= seconds (10 minutes unless set),
// far more than a caller who means to log in ever needs, even one who reads
// a long LOGIN.BLT at 300 baud and mistypes his password a few times. So a
// caller who only keeps the prompts alive (a CR now and then) cannot hold
// the only line: the attempt's minute never runs past the total, and once
// the total is up the next step ends the call as the session timer ends
// others, with TIME LIMIT EXPIRED.
class LogInTimer {
 public:
  explicit LogInTimer(Board& board)
      : board_(board), deadline_(board.os.clock.Monotonic() + board.settings.login_timer) {}

  // Arms the session timer for `seconds` at most (0: whatever is left).
  void Arm(int seconds = 0) {
    const double left = deadline_ - board_.os.clock.Monotonic();
    if (left <= 0) {
      io::Out(board_, "");
      io::Out(board_, "TIME LIMIT EXPIRED~n");
      core::EndRun(board_, true, 0);
    }
    const double armed = seconds > 0 ? std::min<double>(seconds, left) : left;
    core::StartSessionTimer(board_, std::max(1, static_cast<int>(std::ceil(armed))), false);
  }

 private:
  Board& board_;
  double deadline_;  // monotonic seconds
};

// Reads one log-in entry; false when it was escaped or empty, after the
// "Log off" question (which ends the run on yes).
bool ReadEntry(Board& board, std::string_view prompt, bool masked, std::string& entry) {
  io::Out(board, std::string(prompt) + "~;");
  board.input.echo_mask = masked;
  const io::Reply reply = io::PromptInput(board, kNameLength);
  board.input.echo_mask = false;
  if (reply.abort || reply.cr) {
    ConfirmLogOff(board);
    return false;
  }
  entry = reply.typed.substr(0, kNameLength);
  return true;
}

// The log-in dialogue: returns with the caller found (record number above 0)
// or registering (record number 0, names and place filled in), and what the
// search found out about the name.
FoundUser LogInDialogue(Board& board, LogInTimer& timer) {
  core::CallState& call = board.call;
  for (;;) {
    timer.Arm(kAttemptSeconds);
    io::Out(board, "");
    if (!ReadEntry(board, "First name:  ", false, call.first_name)) continue;
    if (!ReadEntry(board, " Last name:  ", false, call.last_name)) continue;
    logs::WriteNodeLog(board, "LOGGED IN as:  [ " + call.first_name + " " + call.last_name + " ]");
    if (!ReadEntry(board, "  Password:  ", true, call.password)) continue;
    core::StopSessionTimer(board);
    FoundUser found = FindUser(board, call.first_name, call.last_name, call.password);
    if (call.user_number > 0) return found;

    logs::WriteNodeLog(board, "NOT FOUND in USER.LOG");
    timer.Arm(kAttemptSeconds);
    if (!io::YesNo(board, "Are you a NEW user")) continue;
    io::Out(board, "");
    const std::string place = board.Has("/CA") ? "Province" : "State";
    if (!ReadEntry(board, "Calling from (City & " + place + "):  ", false, call.calling_from))
      continue;
    logs::WriteNodeLog(board, "Registered NEW user");
    core::StopSessionTimer(board);
    return found;
  }
}

// Counters and levels that a caller's record cannot hold (a damaged
// USER.LOG) are said and put right before the log-on writes the record back,
// so that no count wraps and no level grants what it should not: a count
// outside 0 to 2,000,000,000 (no call adds enough to pass 2^31 from there)
// starts again at 0, a level or setting outside its range becomes the least
// or the default.
void MendRecord(Board& board, core::UserRecord& user, int number) {
  constexpr std::int32_t kMostCount = 2000000000;
  std::string mended;
  auto note = [&](const char* field) {
    mended += (mended.empty() ? "" : ", ") + std::string(field);
  };
  for (auto [count, field] :
       {std::pair{&user.times_on, "TimesOn"}, std::pair{&user.downloads, "Downloads"},
        std::pair{&user.uploads, "Uploads"}}) {
    if (*count < 0 || *count > kMostCount) {
      *count = 0;
      note(field);
    }
  }
  struct Range {
    std::int16_t* value;
    int low, high, instead;
    const char* field;
  };
  for (const Range& r :
       {Range{&user.minutes_today, 0, 1440, 0, "MinutesToday"},
        Range{&user.access_level, 0, 1440, user.access_level < 0 ? 0 : 1440, "AccessLevel"},
        Range{&user.security_level, -1, 999, 0, "SecurityLevel"},
        Range{&user.screen_length, 0, 99, 23, "ScreenLength"},
        Range{&user.tab_setting, 0, 9, 8, "TabSetting"}}) {
    if (*r.value < r.low || *r.value > r.high) {
      *r.value = static_cast<std::int16_t>(r.instead);
      note(r.field);
    }
  }
  if (!mended.empty()) {
    const std::string record = "USER.LOG record #" + text::BlankNum(number);
    io::ShowErrorLine(board, "Damaged " + record + " - " + mended + " out of range", true);
  }
}

void UpdateLogonRecord(Board& board, const FoundUser& found) {
  core::CallState& call = board.call;
  core::UserRecord& user = call.user;
  if (board.settings.node_log_buffer == 0) {
    io::Out(board, "");
    io::Out(board, "Wait:");
  }
  const platform::ClockReading now = board.os.clock.Now();
  const bool sysop_rule = board.Has("/SY") && call.local_mode;
  const bool registering = call.user_number == 0;
  if (registering) {
    const int access = sysop_rule ? 1440 : board.settings.new_user_access;
    const int security = sysop_rule ? 999 : board.settings.new_user_security;
    user = NewUserRecord(call.first_name, call.last_name, call.password, call.calling_from, access,
                         security, now.date, now.time, found.name_hash);
  } else {
    MendRecord(board, user, call.user_number);
  }
  call.calling_from = text::RightTrim(user.calling_from);
  call.last_on = user.times_on == 0 ? "Today" : user.last_on_date;
  if (user.last_on_date != now.date) user.minutes_today = 0;
  user.last_on_date = now.date;
  user.last_on_time = now.time;
  ++user.times_on;
  // A record from an older USER.LOG holds the password in the clear, or one
  // of a name's accounts has a salt of its own: store it hashed with the name's.
  if (found.needs_rehash) user.password = HashPassword(call.password, found.name_hash);
  // The passwords are hashed by now: no digest is made with a lock held.
  UserFile file = OpenUserFile(board);
  if (registering) {
    bool already = false;
    const int number = file.Register(user, call.password, found.searched, already);
    TakeCurrentUser(board, number, already ? file.Read(number) : user);
  } else {
    TakeCurrentUser(board, call.user_number,
                    file.Update(call.user_number, call.user_as_stored, user));
  }
  file.Close();
  LogUserRecord(board);
  call.logon_time = now.seconds_since_midnight;
  call.logon_recorded = true;

  if (sysop_rule) {
    if (user.times_on != 1) {
      io::ShowErrorLine(board, "/SYSOP switch ACTIVE", true);
    } else {
      io::Out(board, "");
      io::Out(board, "*** /SYSOP switch ACTIVE - Registered user as SYSOP ***~b");
      core::EndRun(board, true, 0);
    }
  }
}

// Shows the display file, or the built-in line when there is none.
void ShowOrSay(Board& board, std::string_view file, std::string_view line) {
  if (store::FileExists(board, file)) {
    io::ShowDisplayFile(board, "", file, false, 0);
  } else {
    io::Out(board, "");
    io::Out(board, line);
  }
}

void CheckLogonAllowed(Board& board) {
  const core::UserRecord& user = board.call.user;
  if (board.Has("/DO") && !rights::HasLevel(board, rights::LevelTest::kPlain, 998)) {
    ShowOrSay(board, "down.blt",
              "The system is DOWN temporarily - Please try your call again later~n");
    core::EndRun(board, false, 0);
  }
  if (user.access_level == 0) {
    if (board.settings.new_user_access == 0) {
      ShowOrSay(board, "private.blt", "This is a PRIVATE system~n");
    } else {
      logs::WriteNodeLog(board, "DISCONNECTED LOCKED-OUT USER");
    }
    core::EndRun(board, false, 0);
  }
  const int left = user.access_level - user.minutes_today;
  if (left <= 0) {
    io::Out(board, "");
    io::Out(board, "TIME LIMIT EXPIRED~n");
    core::EndRun(board, true, 0);
  }
  core::StartSessionTimer(board, left, true);
}

// On a board of several lines a user is on one line at a time: a caller
// whose user is on another line already is refused before his log-on counts.
// A new user is on no other line; he is named in his line's record once the
// log-on update has given him his UserId.
void ClaimLine(Board& board) {
  const int other = store::ClaimCaller(board);
  if (other == 0) return;
  io::Out(board, "");
  io::Out(board, "Can't LOG ON - You are already on line" + text::BlankNum(other) + "~n");
  core::EndRun(board, false, 0);
}

}  // namespace

void LogInAndAdmit(Board& board) {
  core::UserRecord& user = board.call.user;
  user.screen_length = 23;
  user.backspacing = -1;
  user.tab_setting = 8;
  store::SetDoing(board, "Logging in");
  LogInTimer timer(board);
  timer.Arm();
  io::ShowDisplayFile(board, "", "login.blt", true, 1);
  const FoundUser found = LogInDialogue(board, timer);
  const bool new_user = board.call.user_number == 0;
  if (!new_user) ClaimLine(board);
  UpdateLogonRecord(board, found);
  if (new_user) ClaimLine(board);
  CheckLogonAllowed(board);
  board.call.admitted = true;
}

void AnnounceLogon(Board& board) {
  const core::UserRecord& user = board.call.user;
  io::Out(board, "");
  std::string label;
  if (user.times_on == 1) {
    label = "NEW user";
  } else if (rights::HasLevel(board, rights::LevelTest::kPlain, 995)) {
    switch (user.security_level) {
      case 999:
        label = "SYSOP";
        break;
      case 998:
        label = "COSYSOP";
        break;
      case 997:
        label = "SUPER user";
        break;
      case 996:
        label = "PREFERRED user";
        break;
      case 995:
        label = "VISITING SYSOP";
        break;
      default:
        break;
    }
  }
  std::string start = "Logging c";
  if (!label.empty()) {
    io::Out(board, "Logging " + label + "~n");
    start = "C";
  }
  if (board.call.remote && !board.call.local_mode) {
    io::Out(board, start + "aller #" + text::BlankNum(board.call.call_number) + "~n");
  }
  io::Out(board, "Granted" + text::BlankNum(user.access_level - user.minutes_today) +
                     " minute(s) access~n");
}

void ConfirmLogOff(Board& board) {
  if (!io::YesNo(board, "Log off")) return;
  io::ShowDisplayFile(board, "", "goodbye.blt", false, 0);
  if (!board.call.last_on.empty()) {
    // Only what he was shown: a notice that came since stays for his next call.
    store::RemoveIfUnchanged(store::TextFilesOf(board),
                             "waiting\\" + text::Trim(board.call.user.user_id) + ".wtg",
                             board.messages.mail_shown_length);
  }
  core::EndRun(board, true, 0);
}

void StoreDailyAccounting(Board& board) {
  const int minutes = rights::SessionMinutes(board);
  logs::WriteNodeLog(board, "Time used: " + text::BlankNum(minutes) + " minute(s)");
  const std::string today = board.Today();
  const core::UserRecord stored =
      OpenUserFile(board).Change(board.call.user_number, [&](core::UserRecord& record) {
        const int before = record.last_on_date == today ? record.minutes_today : 0;
        record.minutes_today = static_cast<std::int16_t>(before + minutes);
        return true;
      });
  board.call.user.minutes_today = stored.minutes_today;
  board.call.user_as_stored.minutes_today = stored.minutes_today;
}

}  // namespace users
