#include "users/settings_menu.h"

#include <string>

#include "core/board.h"
#include "core/switches.h"
#include "io/menu.h"
#include "io/output.h"
#include "logs/node_log.h"
#include "rights/access.h"
#include "text/text.h"
#include "users/current_user.h"
#include "users/logon_record.h"
#include "users/password_hash.h"
#include "users/user_info.h"

namespace users {

namespace {

char Initial(std::string_view name) {
  return name.empty() ? '\0' : text::Upper(name.substr(0, 1))[0];
}

}  // namespace

int SettingNumber(std::string_view text, int min, int max, int default_value) {
  return core::Clamp(text::RoundToInteger(text::ReadNumber(text)), min, max, default_value);
}

void SettingsMenu(core::Board& board) {
  using Role = io::Command::Role;
  core::CallState& call = board.call;
  core::UserRecord& user = call.user;
  bool changed = false;
  bool leave = false;
  // The record's slot in USER.LOG follows the initial it had when the menu opened.
  const char slot_initial = Initial(user.first_name);

  auto show_info = [&] { ShowUserInfo(board, user, rights::MinutesLeft(board)); };
  auto change = [&](std::string name, std::string request, bool numeric, std::string& value,
                    bool secret = false) {
    const bool confirmed = ChangeSetting(
        board, {std::move(name), std::move(request), numeric, secret, show_info}, value);
    changed = changed || confirmed;
    return confirmed;
  };

  auto tabs = [&](auto&) {
    std::string value = text::NumStr(user.tab_setting);
    change("tabs", "new tab setting (0 - 9)", true, value);
    user.tab_setting = static_cast<std::int16_t>(SettingNumber(value, 0, 9, 8));
  };
  auto backspacing = [&](auto&) {
    std::string value = user.backspacing != 0 ? "ON" : "OFF";
    change("backspacing", "ON or OFF", false, value);
    user.backspacing = text::Lower(value) == "off" ? 0 : -1;
  };
  auto screen = [&](auto&) {
    std::string value = text::NumStr(user.screen_length);
    change("screen", "new screen length (0 - 99)", true, value);
    user.screen_length = static_cast<std::int16_t>(SettingNumber(value, 0, 99, 23));
  };
  auto password = [&](auto&) {
    std::string value = call.password;
    // Stored as the log-in stores it: the salted hash, never the text.
    if (change("password", "new password", false, value, true)) {
      call.password = value;
      // The salt stays the account's, which it shares with the other accounts
      // of the name (the log-in search checks them with one digest).
      user.password = HashPassword(value, user.password);
    }
  };
  auto from = [&](auto&) {
    std::string value = call.calling_from;
    const std::string place = board.Has("/CA") ? "Province" : "State";
    change("from", "your City & " + place, false, value);
    call.calling_from = value;
    user.calling_from = value;
  };
  auto name = [&](auto&) {
    std::string first = call.first_name;
    change("first name", "your FIRST name", false, first);
    std::string last = call.last_name;
    change("last name", "your LAST name", false, last);
    call.first_name = user.first_name = first;
    call.last_name = user.last_name = last;
  };

  const io::Menu menu{"SETTINGS",
                      {
                          {"List", [&](auto&) { show_info(); }, Role::kDefault},
                          {"Name", name},
                          {"From", from},
                          {"Password", password},
                          {"Screen", screen},
                          {"Backspacing", backspacing},
                          {"Tabs", tabs},
                          {"Quit", [&](auto&) { leave = true; }, Role::kQuit},
                      }};
  while (!leave) io::RunMenu(board, menu);

  if (!changed) return;
  io::Out(board, "");
  io::Out(board, "Saving changes...");
  SaveCurrentUser(board, Initial(user.first_name) != slot_initial);
  logs::WriteNodeLog(board, "*** CHANGED SETTING(S) ***");
  LogUserRecord(board);
}

}  // namespace users
