// One caller's record in USER.LOG, as the call holds it (written by users/,
// which describes its layout on disk beside its codec).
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
