#include "users/user_editor.h"

#include <string>

#include "core/board.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "logs/node_log.h"
#include "rights/access.h"
#include "text/text.h"
#include "users/current_user.h"
#include "users/levels_help.h"
#include "users/mass_maintenance.h"
#include "users/settings_menu.h"
#include "users/user_info.h"

namespace users {

namespace {

// The time remaining of a record shown as if its user had just logged on.
int MinutesLeftAtLogon(const core::UserRecord& user) {
  const int left = user.access_level - user.minutes_today;
  return left >= 0 && left <= 1440 ? left : 0;
}

std::string FullName(const core::UserRecord& user) {
  return user.first_name + " " + user.last_name;
}

// Reads the caller's own record back however the editor is left (the way
// out, an error reported, the end of the run): the record may have been
// changed in the editor or by a MASS pass.
class OwnRecordReloaded {
 public:
  explicit OwnRecordReloaded(core::Board& board) : board_(board) {}
  ~OwnRecordReloaded() {
    core::CallState& call = board_.call;
    if (call.user_number < 1) return;
    try {
      UserLog log = OpenUserLog(board_);
      if (call.user_number <= log.count()) {
        TakeCurrentUser(board_, call.user_number, log.Read(call.user_number));
      }
    } catch (...) {
      // Unreadable now: the record in memory stays as the log-in left it.
    }
  }
  OwnRecordReloaded(const OwnRecordReloaded&) = delete;
  OwnRecordReloaded& operator=(const OwnRecordReloaded&) = delete;

 private:
  core::Board& board_;
};

class Editor {
 public:
  Editor(core::Board& board, UserFile& file) : board_(board), file_(file) {}

  void Run() {
    using Role = io::Command::Role;
    bool leave = false;
    while (!leave) {
      if (changed_) {
        changed_ = false;
        Store();
        logs::WriteNodeLog(board_, "CHANGED SETTING(S) on " + FullName(shown_) + " (User #" +
                                       text::BlankNum(number_) + ")");
      }
      ShowUserNumber();
      const io::Menu menu{
          "USERS",
          {
              {"Next", [&](auto&) { ++number_; }, Role::kDefault, "n+"},
              {"Prior", [&](auto&) { number_ = std::max(1, number_ - 1); }, Role::kPlain, "p-"},
              io::Command::Number("#", [&](const io::Reply& r) { number_ = r.value; }),
              {"Go", [&](auto&) { GoToUser(); }},
              {"List", [&](auto&) { ListUsers(board_, file_.log()); }},
              {"Access", [&](auto&) { ChangeLevel(LevelKind::kAccess); }},
              {"Security", [&](auto&) { ChangeLevel(LevelKind::kSecurity); }},
              {shown_.deleted != 0 ? "Undelete" : "Delete", [&](auto&) { ToggleDeleted(); },
               Role::kPlain, "du"},
              {"Mass", [&](auto&) { MassMenu(board_, file_); }},
              {"Quit", [&](auto&) { leave = true; }, Role::kQuit},
          },
          6};
      const io::MenuChoice choice = io::RunMenu(board_, menu);
      // A negative number is a number too; it shows record 1.
      if (choice.command == nullptr && choice.reply.value != 0) number_ = choice.reply.value;
    }
  }

 private:
  void ShowUserNumber() {
    const int count = file_.count();
    if (number_ < 1 || number_ > count) number_ = 1;
    shown_ = read_ = file_.Read(number_);
    ShowUserInfo(board_, shown_, MinutesLeftAtLogon(shown_));
    io::Out(board_, "");
    io::Out(board_, "User #" + text::BlankNum(number_) + " of" + text::BlankNum(count) + "~;");
    ShowUserTags(board_, shown_);
  }

  void ChangeLevel(LevelKind kind) {
    const bool access = kind == LevelKind::kAccess;
    ShowLevelsHelp(board_, access ? "a" : "s");
    std::string value = text::NumStr(access ? shown_.access_level : shown_.security_level);
    const SettingChange change{
        access ? "access level" : "security level",
        access ? "new access level (0 - 1440)" : "new security level (0 - 999)", true, false,
        [&] { ShowUserInfo(board_, shown_, MinutesLeftAtLogon(shown_)); }};
    if (!ChangeSetting(board_, change, value)) return;
    const core::Settings& settings = board_.settings;
    if (access) {
      shown_.access_level =
          static_cast<std::int16_t>(SettingNumber(value, 0, 1440, settings.new_user_access));
    } else {
      shown_.security_level =
          static_cast<std::int16_t>(SettingNumber(value, 0, 999, settings.new_user_security));
    }
    changed_ = true;
  }

  void ToggleDeleted() {
    const bool undelete = shown_.deleted != 0;
    shown_.deleted = undelete ? 0 : -1;
    Store();
    io::Out(board_, "");
    io::Out(board_,
            std::string(undelete ? "UN" : "") + "DELETED user #" + text::BlankNum(number_) + "~n");
  }

  void GoToUser() {
    for (;;) {
      const io::Reply reply = io::AskMenu(
          board_, "GO", "Enter user number or letter to go to, List (CR), Quit (ESC)", 6);
      if (reply.abort) return;
      if (reply.cr) {
        ListUsers(board_, file_.log());
        continue;
      }
      number_ = UserNumberFor(board_, reply, file_.count());
      return;
    }
  }

  // The SysOp's changes to the record shown, carried onto the record as the
  // file holds it now: what the user's own line stored meanwhile is kept.
  void Store() { shown_ = read_ = file_.Update(number_, read_, shown_); }

  core::Board& board_;
  UserFile& file_;
  core::UserRecord read_;   // the record as read from the file
  core::UserRecord shown_;  // ... and as the SysOp has changed it
  int number_ = 0;
  bool changed_ = false;
};

// The records from `start` on, of one level when `filter` is given.
void ListFrom(core::Board& board, const UserLog& log, int start,
              const std::optional<SelectedLevel>& filter) {
  int listed = 0;
  int line_counter = 0;
  io::Keys keys;
  for (int n = start; n <= log.count(); ++n) {
    keys = io::PollKey(board, false);
    if (keys.abort) break;
    const core::UserRecord user = log.Read(n);
    if (filter) {
      const int level =
          filter->kind == LevelKind::kAccess ? user.access_level : user.security_level;
      if (level != filter->level) continue;
    }
    if (listed == 0) io::Out(board, "");
    ++listed;
    io::Out(board, "User #" + text::BlankNum(n) + ":  " + FullName(user) + "~;");
    ShowUserTags(board, user);
    keys = io::MorePrompt(board, line_counter, false);
  }
  const std::string count = text::NumStr(listed) + " user(s) listed";
  if (filter) {
    io::Out(board, "");
    io::Out(board, count + "~n");
  } else {
    logs::WriteNodeLog(board, count);
  }
  // An escape, also one at the More prompt after the last line, ends the
  // list without the pause.
  if (listed > 0 && !keys.abort) io::PressAnyKey(board);
}

}  // namespace

int UserNumberFor(core::Board& board, const io::Reply& reply, int record_count) {
  int number = reply.value;
  if (number == 0) {
    number = FirstRecordForLetter(LoadUserIndex(board.os.files), reply.typed, record_count);
  }
  return number >= 1 && number <= record_count ? number : 1;
}

void ListUsers(core::Board& board, const UserLog& log) {
  for (;;) {
    const io::Reply reply = io::AskMenu(
        board, "LIST", "Enter user number or letter to begin list at, Levels (CR), Quit (ESC)", 6);
    if (reply.abort) return;
    if (!reply.cr) {
      ListFrom(board, log, UserNumberFor(board, reply, log.count()), std::nullopt);
      return;
    }
    while (const std::optional<SelectedLevel> level = SelectLevel(board)) {
      ListFrom(board, log, 1, level);
    }
  }
}

void UsersEditor(core::Board& board) {
  if (!rights::HasLevel(board, rights::LevelTest::kPlain, 999)) {
    io::Out(board, "");
    io::Out(board, "Only the SysOp has access to the USERS editor~n");
    return;
  }
  logs::WriteNodeLog(board, "Accessed USERS editor");
  OwnRecordReloaded reload(board);
  UserFile file = OpenUserFile(board);
  if (file.count() == 0) {
    io::Out(board, "");
    io::Out(board, "No users in USER.LOG");
    return;
  }
  Editor(board, file).Run();
}

}  // namespace users
