// The two views of a user record on screen: the extended information display
// and the change dialogue that SETTINGS and the USERS editor share.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "users/user_record.h"

namespace core {
struct Board;
}

namespace users {

// Shown in place of a password wherever its line or value appears.
inline constexpr std::string_view kPasswordMask = "********";

// The extended information display of `user`. `minutes_left` is the time
// remaining shown when the record was last on today.
void ShowUserInfo(core::Board& board, const core::UserRecord& user, int minutes_left);

struct SettingChange {
  std::string name;     // "tabs": shown upper-cased in "Current TABS setting:  "
  std::string request;  // "new tab setting (0 - 9)"
  bool numeric = false;
  bool secret = false;         // a password: the value is masked, the entry echoed as "*"
  std::function<void()> list;  // "l" or an empty entry: the information display
};

// The change dialogue. Returns true, with `value` replaced, when the caller
// confirmed a new value; otherwise `value` is untouched.
bool ChangeSetting(core::Board& board, const SettingChange& change, std::string& value);

}  // namespace users
