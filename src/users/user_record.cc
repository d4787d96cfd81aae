#include "users/user_record.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "io/safe_file_name.h"
#include "store/record_fields.h"
#include "text/text.h"
#include "users/password_hash.h"

namespace users {

namespace {

using store::GetInt16;
using store::GetInt32;
using store::GetText;
using store::PutInt16;
using store::PutInt32;
using store::PutText;

constexpr int kNameWidth = 26;  // 25 characters and the CR

void PutName(unsigned char* at, std::string_view text) {
  text = text.substr(0, kNameWidth - 1);
  PutText(at, kNameWidth, text);
  at[text.size()] = '\r';
}

std::string GetName(const unsigned char* at) {
  return text::TextToCR(std::string_view(reinterpret_cast<const char*>(at), kNameWidth));
}

}  // namespace

void EncodeUserRecord(const core::UserRecord& r, unsigned char out[kUserRecordSize]) {
  PutInt16(out + 0, r.version);
  PutInt16(out + 2, r.deleted);
  PutText(out + 4, 8, r.user_id);
  PutName(out + 12, r.first_name);
  PutName(out + 38, r.last_name);
  PutName(out + 64, r.password);
  PutText(out + 90, 25, text::RightTrim(r.calling_from));
  PutInt16(out + 115, r.access_level);
  PutInt16(out + 117, r.security_level);
  PutInt32(out + 119, r.downloads);
  PutInt32(out + 123, r.uploads);
  PutInt16(out + 127, r.screen_length);
  PutInt16(out + 129, r.backspacing);
  PutInt16(out + 131, r.tab_setting);
  PutText(out + 133, 10, r.registered_date);
  PutText(out + 143, 8, r.registered_time);
  PutText(out + 151, 10, r.last_on_date);
  PutText(out + 161, 8, r.last_on_time);
  PutInt32(out + 169, r.times_on);
  PutInt16(out + 173, r.minutes_today);
  std::memcpy(out + 175, r.reserved.data(), r.reserved.size());
}

core::UserRecord DecodeUserRecord(const unsigned char in[kUserRecordSize]) {
  core::UserRecord r;
  r.version = GetInt16(in + 0);
  r.deleted = GetInt16(in + 2);
  r.user_id = GetText(in + 4, 8);
  r.first_name = GetName(in + 12);
  r.last_name = GetName(in + 38);
  r.password = GetName(in + 64);
  r.calling_from = GetText(in + 90, 25);
  r.access_level = GetInt16(in + 115);
  r.security_level = GetInt16(in + 117);
  r.downloads = GetInt32(in + 119);
  r.uploads = GetInt32(in + 123);
  r.screen_length = GetInt16(in + 127);
  r.backspacing = GetInt16(in + 129);
  r.tab_setting = GetInt16(in + 131);
  r.registered_date = GetText(in + 133, 10);
  r.registered_time = GetText(in + 143, 8);
  r.last_on_date = GetText(in + 151, 10);
  r.last_on_time = GetText(in + 161, 8);
  r.times_on = GetInt32(in + 169);
  r.minutes_today = GetInt16(in + 173);
  std::memcpy(r.reserved.data(), in + 175, r.reserved.size());
  return r;
}

long long UserRatio(const core::UserRecord& user) {
  const long long downloads = static_cast<long long>(user.downloads) + 1;
  long long uploads = static_cast<long long>(user.uploads) + 1;
  if (uploads <= 0) uploads = 1;  // a damaged record must not divide by zero
  const long long ratio = downloads / uploads;
  return ratio < 1 ? 1 : ratio;
}

std::string FormUserId(std::string_view first, std::string_view last, std::string_view third,
                       std::string_view calling_from, int number) {
  std::string id;
  for (std::string_view part : {first, last, third, calling_from}) {
    if (!part.empty()) id += part[0];
  }
  id = text::Upper(id + std::to_string(number));
  io::SafeFileName(id, "");
  return id;
}

core::UserRecord NewUserRecord(std::string_view first, std::string_view last,
                               std::string_view typed_password, std::string_view calling_from,
                               int access_level, int security_level, std::string_view today,
                               std::string_view now, std::string_view salt_of) {
  core::UserRecord r;
  r.version = 2;
  r.deleted = 0;
  r.first_name = std::string(first);
  r.last_name = std::string(last);
  r.password = HashPassword(typed_password, salt_of);
  r.calling_from = text::RightTrim(calling_from);
  std::random_device random;
  const int number = std::uniform_int_distribution<int>(1111, 9999)(random);
  // The hash's first salt character stands where the password's initial
  // stood in the id: random, and it tells nothing about the password.
  r.user_id =
      FormUserId(first, last, std::string_view(r.password).substr(1, 1), calling_from, number);
  r.access_level = static_cast<std::int16_t>(access_level);
  r.security_level = static_cast<std::int16_t>(security_level);
  r.screen_length = 23;
  r.backspacing = -1;
  r.tab_setting = 8;
  r.registered_date = std::string(today);
  r.registered_time = std::string(now);
  r.last_on_date = std::string(today);
  return r;
}

void CarryChanges(const core::UserRecord& before, const core::UserRecord& after,
                  core::UserRecord& stored) {
  auto carry = [](const auto& was, const auto& now, auto& into) {
    if (now != was) into = now;
  };
  carry(before.version, after.version, stored.version);
  carry(before.deleted, after.deleted, stored.deleted);
  carry(before.user_id, after.user_id, stored.user_id);
  carry(before.first_name, after.first_name, stored.first_name);
  carry(before.last_name, after.last_name, stored.last_name);
  carry(before.password, after.password, stored.password);
  carry(before.calling_from, after.calling_from, stored.calling_from);
  carry(before.access_level, after.access_level, stored.access_level);
  carry(before.security_level, after.security_level, stored.security_level);
  carry(before.downloads, after.downloads, stored.downloads);
  carry(before.uploads, after.uploads, stored.uploads);
  carry(before.screen_length, after.screen_length, stored.screen_length);
  carry(before.backspacing, after.backspacing, stored.backspacing);
  carry(before.tab_setting, after.tab_setting, stored.tab_setting);
  carry(before.registered_date, after.registered_date, stored.registered_date);
  carry(before.registered_time, after.registered_time, stored.registered_time);
  carry(before.last_on_date, after.last_on_date, stored.last_on_date);
  carry(before.last_on_time, after.last_on_time, stored.last_on_time);
  carry(before.times_on, after.times_on, stored.times_on);
  carry(before.minutes_today, after.minutes_today, stored.minutes_today);
  carry(before.reserved, after.reserved, stored.reserved);
}

void FillUnknownCaller(core::UserRecord& r, std::string_view today, std::string_view now) {
  r.deleted = 0;
  r.user_id = "00000000";
  r.first_name = "Unregistered";
  r.last_name = "user";
  r.password = "00000000";
  r.calling_from = "Unknown origin";
  r.access_level = 0;
  r.security_level = 0;
  r.downloads = 0;
  r.uploads = 0;
  r.screen_length = 23;
  r.backspacing = -1;
  r.tab_setting = 8;
  r.registered_date = std::string(today);
  r.last_on_date = std::string(today);
  r.registered_time = std::string(now);
  r.times_on = 0;
  r.minutes_today = 0;
}

}  // namespace users
