#include "users/user_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "users/password_hash.h"

namespace users {
namespace {

std::string Field(const unsigned char* raw, int offset, int width) {
  return std::string(reinterpret_cast<const char*>(raw + offset), static_cast<std::size_t>(width));
}

core::UserRecord Sample() {
  core::UserRecord r;
  r.version = 2;
  r.deleted = -1;
  r.user_id = "JSPN4321";
  r.first_name = "John";
  r.last_name = "Smith";
  r.password = "~AAAAbbbbccccddddeeeeffff";
  r.calling_from = "Springfield, IL   ";
  r.access_level = 1440;
  r.security_level = -1;
  r.downloads = 70000;
  r.uploads = -2;
  r.screen_length = 23;
  r.backspacing = -1;
  r.tab_setting = 8;
  r.registered_date = "01-02-1994";
  r.registered_time = "03:04:05";
  r.last_on_date = "12-31-1999";
  r.last_on_time = "23:59:59";
  r.times_on = 123456;
  r.minutes_today = 59;
  for (std::size_t i = 0; i < r.reserved.size(); ++i)
    r.reserved[i] = static_cast<std::uint8_t>(200 + i);
  return r;
}

TEST(UserRecordTest, EncodesEveryFieldAtItsOffset) {
  unsigned char raw[kUserRecordSize];
  std::memset(raw, 0xAA, sizeof raw);
  EncodeUserRecord(Sample(), raw);

  EXPECT_EQ(Field(raw, 0, 2), std::string("\x02\x00", 2));
  EXPECT_EQ(Field(raw, 2, 2), "\xFF\xFF");
  EXPECT_EQ(Field(raw, 4, 8), "JSPN4321");
  EXPECT_EQ(Field(raw, 12, 26), "John\r" + std::string(21, ' '));
  EXPECT_EQ(Field(raw, 38, 26), "Smith\r" + std::string(20, ' '));
  EXPECT_EQ(Field(raw, 64, 26), "~AAAAbbbbccccddddeeeeffff\r");
  EXPECT_EQ(Field(raw, 90, 25), "Springfield, IL" + std::string(10, ' '));
  EXPECT_EQ(Field(raw, 115, 2), std::string("\xA0\x05", 2));          // 1440
  EXPECT_EQ(Field(raw, 117, 2), "\xFF\xFF");                          // -1
  EXPECT_EQ(Field(raw, 119, 4), std::string("\x70\x11\x01\x00", 4));  // 70000
  EXPECT_EQ(Field(raw, 123, 4), "\xFE\xFF\xFF\xFF");                  // -2
  EXPECT_EQ(Field(raw, 127, 2), std::string("\x17\x00", 2));
  EXPECT_EQ(Field(raw, 129, 2), "\xFF\xFF");
  EXPECT_EQ(Field(raw, 131, 2), std::string("\x08\x00", 2));
  EXPECT_EQ(Field(raw, 133, 10), "01-02-1994");
  EXPECT_EQ(Field(raw, 143, 8), "03:04:05");
  EXPECT_EQ(Field(raw, 151, 10), "12-31-1999");
  EXPECT_EQ(Field(raw, 161, 8), "23:59:59");
  EXPECT_EQ(Field(raw, 169, 4), std::string("\x40\xE2\x01\x00", 4));  // 123456
  EXPECT_EQ(Field(raw, 173, 2), std::string("\x3B\x00", 2));
  for (int i = 0; i < 25; ++i) EXPECT_EQ(raw[175 + i], 200 + i) << "reserved byte " << i;
}

TEST(UserRecordTest, DecodeReadsBackWhatWasWrittenAndReencodesTheSameBytes) {
  unsigned char raw[kUserRecordSize];
  EncodeUserRecord(Sample(), raw);
  const core::UserRecord back = DecodeUserRecord(raw);
  EXPECT_EQ(back.first_name, "John");
  EXPECT_EQ(back.calling_from, "Springfield, IL");
  EXPECT_EQ(back.security_level, -1);
  EXPECT_EQ(back.downloads, 70000);
  EXPECT_EQ(back.times_on, 123456);
  EXPECT_EQ(back.reserved, Sample().reserved);
  unsigned char again[kUserRecordSize];
  EncodeUserRecord(back, again);
  EXPECT_EQ(std::memcmp(raw, again, kUserRecordSize), 0);
}

TEST(UserRecordTest, NameFieldsEndAtTheirCrAndLongTextIsCut) {
  core::UserRecord r = Sample();
  r.first_name = std::string(30, 'x');  // more than 25 characters
  r.calling_from = std::string(30, 'y');
  unsigned char raw[kUserRecordSize];
  EncodeUserRecord(r, raw);
  EXPECT_EQ(Field(raw, 12, 26), std::string(25, 'x') + "\r");
  EXPECT_EQ(Field(raw, 90, 25), std::string(25, 'y'));
  EXPECT_EQ(raw[115], 0xA0);  // the next field is untouched

  // A reader takes the text before the first CR, whatever follows it, and
  // the whole field when there is no CR.
  std::memcpy(raw + 38, "Ann\rgarbage after the CR..", 26);
  std::memcpy(raw + 64, "no carriage return in this", 26);
  const core::UserRecord back = DecodeUserRecord(raw);
  EXPECT_EQ(back.first_name, std::string(25, 'x'));
  EXPECT_EQ(back.last_name, "Ann");
  EXPECT_EQ(back.password, "no carriage return in this");
}

TEST(UserRecordTest, UserIdIsTheInitialsAndNumberMadeFileSafe) {
  struct Case {
    const char* first;
    const char* last;
    const char* third;
    const char* from;
    int number;
    const char* id;
  };
  const Case cases[] = {
      {"john", "smith", "q", "springfield", 4321, "JSQS4321"},
      {"John", "", "q", "Springfield", 1111, "JQS1111"},   // an empty part makes it shorter
      {".dot", "*star", "+", "?where", 9999, "XXXX9999"},  // characters no file name may hold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormUserId(c.first, c.last, c.third, c.from, c.number), c.id) << c.first;
  }
}

TEST(UserRecordTest, NewRecordHasTheRegistrationValuesAndAHashedPassword) {
  const core::UserRecord r =
      NewUserRecord("Mary", "Jones", "Secret", "Boston, MA  ", 60, 10, "06-15-1994", "10:20:30");
  EXPECT_EQ(r.version, 2);
  EXPECT_EQ(r.deleted, 0);
  EXPECT_EQ(r.first_name, "Mary");
  EXPECT_EQ(r.calling_from, "Boston, MA");
  EXPECT_EQ(r.access_level, 60);
  EXPECT_EQ(r.security_level, 10);
  EXPECT_EQ(r.downloads + r.uploads + r.times_on + r.minutes_today, 0);
  EXPECT_EQ(r.screen_length, 23);
  EXPECT_EQ(r.backspacing, -1);
  EXPECT_EQ(r.tab_setting, 8);
  EXPECT_EQ(r.registered_date, "06-15-1994");
  EXPECT_EQ(r.last_on_date, "06-15-1994");
  EXPECT_EQ(r.registered_time, "10:20:30");
  EXPECT_EQ(r.reserved, (std::array<std::uint8_t, 25>{}));
  EXPECT_TRUE(IsHashed(r.password));
  EXPECT_TRUE(VerifyPassword(r.password, "SECRET"));
  // "MJ" + one character of the salt + "B" + a number 1111-9999.
  ASSERT_EQ(r.user_id.size(), 8u);
  EXPECT_EQ(r.user_id.substr(0, 2), "MJ");
  EXPECT_EQ(r.user_id[3], 'B');
  const int number = std::stoi(r.user_id.substr(4));
  EXPECT_GE(number, 1111);
  EXPECT_LE(number, 9999);
}

TEST(UserRecordTest, UnknownCallerKeepsTheFieldsItDoesNotName) {
  core::UserRecord r = Sample();
  FillUnknownCaller(r, "07-04-1994", "08:00:00");
  EXPECT_EQ(r.deleted, 0);
  EXPECT_EQ(r.user_id, "00000000");
  EXPECT_EQ(r.first_name, "Unregistered");
  EXPECT_EQ(r.last_name, "user");
  EXPECT_EQ(r.password, "00000000");
  EXPECT_EQ(r.calling_from, "Unknown origin");
  EXPECT_EQ(r.access_level, 0);
  EXPECT_EQ(r.security_level, 0);
  EXPECT_EQ(r.downloads + r.uploads + r.times_on + r.minutes_today, 0);
  EXPECT_EQ(r.registered_date, "07-04-1994");
  EXPECT_EQ(r.last_on_date, "07-04-1994");
  EXPECT_EQ(r.registered_time, "08:00:00");
  EXPECT_EQ(r.last_on_time, "23:59:59");  // kept
  EXPECT_EQ(r.reserved, Sample().reserved);
}

TEST(UserRecord, Ratio) {
  struct Case {
    int downloads, uploads;
    long long ratio;
  } cases[] = {{0, 5, 1}, {9, 1, 5}, {0, 0, 1}, {10, 0, 11}, {5, -1, 6}};
  for (const Case& c : cases) {
    core::UserRecord user;
    user.downloads = c.downloads;
    user.uploads = c.uploads;
    EXPECT_EQ(UserRatio(user), c.ratio) << c.downloads << "/" << c.uploads;
  }
}

}  // namespace
}  // namespace users
