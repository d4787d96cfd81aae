// Test fixtures for the user database: records in a line, USER.LOG bytes,
// and the names a file holds in order. Used by the users tests only.
#pragma once

#include <string>
#include <vector>

#include "users/user_record.h"

namespace users::fixture {

inline core::UserRecord User(std::string first, std::string last, std::string password = "pw",
                             std::int16_t deleted = 0, std::string id = "") {
  core::UserRecord r;
  r.first_name = std::move(first);
  r.last_name = std::move(last);
  r.password = std::move(password);
  r.deleted = deleted;
  r.user_id = id.empty() ? (r.first_name.empty() ? "X" : r.first_name.substr(0, 1)) + "ID" : id;
  r.calling_from = "Testville";
  r.access_level = 60;
  r.registered_date = r.last_on_date = "06-01-1994";
  r.registered_time = r.last_on_time = "12:00:00";
  return r;
}

inline std::string Bytes(const std::vector<core::UserRecord>& records) {
  std::string bytes;
  for (const core::UserRecord& r : records) {
    unsigned char raw[kUserRecordSize];
    EncodeUserRecord(r, raw);
    bytes.append(reinterpret_cast<const char*>(raw), kUserRecordSize);
  }
  return bytes;
}

inline std::vector<core::UserRecord> Records(const std::string& bytes) {
  std::vector<core::UserRecord> records;
  for (std::size_t at = 0; at + kUserRecordSize <= bytes.size(); at += kUserRecordSize) {
    records.push_back(DecodeUserRecord(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
  }
  return records;
}

// "First Last" of each record, in file order.
inline std::vector<std::string> Names(const std::string& bytes) {
  std::vector<std::string> names;
  for (const core::UserRecord& r : Records(bytes)) {
    names.push_back(r.first_name + " " + r.last_name);
  }
  return names;
}

// INDEX.LOG text of 26 entries.
inline std::string IndexText(const std::vector<int>& entries) {
  std::string text;
  for (int e : entries) text += std::to_string(e) + "\r\n";
  return text;
}

}  // namespace users::fixture
