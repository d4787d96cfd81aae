#include "users/logon_record.h"

#include <string>

#include "core/board.h"
#include "logs/node_log.h"
#include "text/text.h"
#include "users/user_record.h"

namespace users {

void LogUserRecord(core::Board& board) {
  using text::BlankNum;
  const core::CallState& call = board.call;
  const core::UserRecord& user = call.user;
  const std::string lines[] = {
      "        Caller:  " + call.first_name + " " + call.last_name,
      "  Calling from:  " + user.calling_from,
      "  Access level: " + BlankNum(user.access_level),
      "Security level: " + BlankNum(user.security_level),
      "     Downloads: " + BlankNum(user.downloads),
      "       Uploads: " + BlankNum(user.uploads),
      "         Ratio: " + BlankNum(users::UserRatio(user)) + ":1",
      " Screen length: " + BlankNum(user.screen_length) + " lines per screen",
      std::string("   Backspacing:  ") + (user.backspacing != 0 ? "ON" : "OFF"),
      "   Tab setting: " + BlankNum(user.tab_setting) + " character(s)",
      "    Registered:  " + user.registered_date,
      "       Last on:  " + call.last_on,
      "      Times on: " + BlankNum(user.times_on),
  };
  for (const std::string& line : lines) logs::WriteNodeLog(board, line);
}

}  // namespace users
