// Scenario set-up for the SETTINGS, USERS and MASS tests: a USER.LOG built
// from records, the caller on line as one of them, and the file read back.
// Used by the users tests.
#pragma once

#include <string>
#include <vector>

#include "testing/test_board.h"
#include "users/user_log_fixture.h"
#include "users/user_record.h"

namespace users::fixture {

inline constexpr const char* kToday = "12-23-2026";  // the fake clock's day

// A user with levels, for the editor and the passes.
inline core::UserRecord Leveled(std::string first, std::string last, int access, int security,
                                std::string last_on = "06-01-1994") {
  core::UserRecord r = User(std::move(first), std::move(last));
  r.access_level = static_cast<std::int16_t>(access);
  r.security_level = static_cast<std::int16_t>(security);
  r.last_on_date = std::move(last_on);
  return r;
}

// USER.LOG holds `records`; the caller on line (at the console, or with
// `local` false over the line) is record `own` (from 1), logged on today
// with the password `typed_password`.
inline void PutCallerIn(testing_support::TestBoard& t, std::vector<core::UserRecord> records,
                        int own, const std::string& typed_password = "pw", bool local = true) {
  records[own - 1].last_on_date = kToday;
  t.WriteFile("USER.LOG", Bytes(records));
  t.LogOnForTest(local);
  core::CallState& call = t.board().call;
  call.user = records[own - 1];
  call.user_number = own;
  call.first_name = call.user.first_name;
  call.last_name = call.user.last_name;
  call.calling_from = call.user.calling_from;
  call.password = typed_password;
}

inline std::vector<core::UserRecord> StoredUsers(const testing_support::TestBoard& t) {
  return Records(t.ReadFile("USER.LOG"));
}

}  // namespace users::fixture
