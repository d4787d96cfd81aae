// One caller's record in USER.LOG (core::UserRecord): its codec and the
// records the board makes. The 200-byte layout on disk (little-endian,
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

#include <cstdint>
#include <string>
#include <string_view>

#include "core/user_account.h"

namespace users {

inline constexpr int kUserRecordSize = 200;

// The record as its 200 bytes and back. Name fields are written as text + CR
// and blank-padded, other texts blank-padded and cut to their width; decoding
// takes a name field up to its CR (the whole field when it has none) and
// right-trims the other texts. Reserved travels unchanged both ways.
void EncodeUserRecord(const core::UserRecord& record, unsigned char out[kUserRecordSize]);
core::UserRecord DecodeUserRecord(const unsigned char in[kUserRecordSize]);

// The record's codec for store::RecordLog.
struct UserRecordCodec {
  using Record = core::UserRecord;
  static constexpr int kSize = kUserRecordSize;
  static void Encode(const core::UserRecord& record, unsigned char* out) {
    EncodeUserRecord(record, out);
  }
  static core::UserRecord Decode(const unsigned char* in) { return DecodeUserRecord(in); }
};

// Every field in which `after` differs from `before` set in `stored` to
// `after`'s: a change made to a copy of the record, carried onto the record
// as the file holds it now. Fields neither changed keep `stored`'s.
void CarryChanges(const core::UserRecord& before, const core::UserRecord& after,
                  core::UserRecord& stored);

// The caller's DL/UL ratio: (Downloads + 1) / (Uploads + 1), at least 1.
long long UserRatio(const core::UserRecord& user);

// The UserId of a new record: the initials of first name, last name, `third`
// and calling-from, then the number (1111-9999), upper-cased and made usable
// as a file name. The third initial is taken from the stored password hash's
// salt, never from the typed password, so the id gives none of it away.
std::string FormUserId(std::string_view first, std::string_view last, std::string_view third,
                       std::string_view calling_from, int number);

// A caller's record at registration: Version 2, the names as typed, the
// password stored as its salted hash (with the salt of `salt_of`, another
// account's hash of the same name, when given), counters 0, screen 23,
// backspacing on, tabs 8, registered and last-on date today, registered time now.
core::UserRecord NewUserRecord(std::string_view first, std::string_view last,
                               std::string_view typed_password, std::string_view calling_from,
                               int access_level, int security_level, std::string_view today,
                               std::string_view now, std::string_view salt_of = {});

// The unknown caller ("Unregistered user", id "00000000", levels 0). Fields
// the unknown-caller values do not name keep what the record held.
void FillUnknownCaller(core::UserRecord& record, std::string_view today, std::string_view now);

}  // namespace users
