#include "users/user_info.h"

#include "core/board.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompts.h"
#include "text/dates.h"
#include "text/text.h"

namespace users {

namespace {

constexpr int kEntryLength = 26;
constexpr std::size_t kValueLength = 25;

}  // namespace

void ShowUserInfo(core::Board& board, const core::UserRecord& user, int minutes_left) {
  using text::BlankNum;
  io::Out(board, "");
  io::Out(board, "            Caller:  " + user.first_name + " " + user.last_name);
  // A CoSysOp's or SysOp's record shows no password line; nobody's shows the password.
  if (user.security_level < 998)
    io::Out(board, "          Password:  " + std::string(kPasswordMask));
  io::Out(board, "      Calling from:  " + text::LeftJustify(user.calling_from, 25));
  io::Out(board, "      Access level: " + BlankNum(user.access_level) + " minute(s)");
  io::Out(board, "    Security level: " + BlankNum(user.security_level));
  io::Out(board, "   Total downloads: " + BlankNum(user.downloads));
  io::Out(board, "     Total uploads: " + BlankNum(user.uploads));
  io::Out(board, "System DL/UL ratio: " + BlankNum(board.settings.download_upload_ratio) + ":1");
  io::Out(board, "  Your DL/UL ratio: " + BlankNum(UserRatio(user)) + ":1");
  io::Out(board, "     Screen length: " + BlankNum(user.screen_length) + " lines per screen");
  io::Out(board, std::string("       Backspacing:  ") + (user.backspacing != 0 ? "ON" : "OFF"));
  io::Out(board, "       Tab setting: " + BlankNum(user.tab_setting) + " character(s)");
  io::Out(board, "   Date registered:  " + user.registered_date);
  io::Out(board, "      Date last on:  " + user.last_on_date);
  io::Out(board, "    Total times on: " + BlankNum(user.times_on));
  if (user.last_on_date == board.Today()) {
    io::Out(board, "           Time in:  " + text::ShortTime(user.last_on_time));
    io::Out(board, "    Time remaining: " + BlankNum(minutes_left) + " minute(s)");
  }
}

bool ChangeSetting(core::Board& board, const SettingChange& change, std::string& value) {
  const std::string shown = change.secret ? std::string(kPasswordMask) : value;
  for (;;) {
    board.input.echo_mask = change.secret;
    const io::Reply reply =
        io::AskMenu(board, "Current " + text::Upper(change.name) + " setting:  " + shown,
                    "Enter " + change.request + ", List (CR), Quit (ESC)", kEntryLength);
    board.input.echo_mask = false;
    if (reply.Is("q") || reply.abort) return false;
    if (reply.Is("l") || reply.cr) {
      if (change.list) change.list();
      continue;
    }
    if (reply.typed == value) return false;
    if (change.numeric && reply.typed != "0" && reply.value == 0) {
      io::Out(board, "");
      io::Out(board, "Setting must be a NUMBER");
      continue;
    }
    const std::string entry = reply.typed.substr(0, kValueLength);
    const std::string confirm = change.secret ? std::string(kPasswordMask) : entry;
    if (io::YesNo(board, "Change setting to [ " + confirm + " ]")) {
      value = entry;
      io::Out(board, "");
      io::Out(board, "Setting CHANGED");
      return true;
    }
    return false;
  }
}

}  // namespace users
