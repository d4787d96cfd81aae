// One caller's record in USER.LOG. The 200-byte layout on disk (little-endian,
// text blank-padded; FirstName, LastName and Password end with a CR):
//
//   offset width type    field
//        0     2 int16   Version         2 for records of this format
//        2     2 int16   Deleted         -1 deleted, 0 active
//        4     8 text    UserId
//       12    26 text+CR FirstName       at most 25 characters
//       38    26 text+CR LastName
//       64    26 text+CR Password        see users/password_hash.h
//       90    25 text    CallingFrom     right-trimmed
//      115     2 int16   AccessLevel     minutes per day, 0 = locked out
//      117     2 int16   SecurityLevel   0-999, -1 network user
//      119     4 int32   Downloads
//      123     4 int32   Uploads
//      127     2 int16   ScreenLength    0-99
//      129     2 int16   Backspacing     flag
//      131     2 int16   TabSetting      0-9
//      133    10 text    RegisteredDate  MM-DD-YYYY
//      143     8 text    RegisteredTime  HH:MM:SS
//      151    10 text    LastOnDate
//      161     8 text    LastOnTime
//      169     4 int32   TimesOn
//      173     2 int16   MinutesToday
//      175    25 bytes   Reserved        carried along unchanged
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace users {

inline constexpr int kUserRecordSize = 200;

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

}  // namespace users
