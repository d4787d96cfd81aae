// One user's record in USER.LOG as the board holds it in memory: the call's
// own, and those the SysOp's tools read. Its layout on disk and its codec are
// the users' (users/user_record.h); it stands here so that the call's state
// can hold one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace core {

struct UserRecord {
  std::int16_t version = 2;
  std::int16_t deleted = 0;
  std::string user_id;
  std::string first_name;  // the text before the CR
  std::string last_name;
  std::string password;
  std::string calling_from;
  std::int16_t access_level = 0;
  std::int16_t security_level = 0;
  std::int32_t downloads = 0;
  std::int32_t uploads = 0;
  std::int16_t screen_length = 23;
  std::int16_t backspacing = -1;
  std::int16_t tab_setting = 8;
  std::string registered_date;
  std::string registered_time;
  std::string last_on_date;
  std::string last_on_time;
  std::int32_t times_on = 0;
  std::int16_t minutes_today = 0;
  std::array<std::uint8_t, 25> reserved{};
};

}  // namespace core
