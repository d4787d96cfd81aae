// The record-list INI files (GROUP.INI, FILES.INI, DOORS.INI, PROTOCOL.INI):
// one pass from the start, with the security level, password and name in
// force as each line is read. A security, password or name line stays in
// force for the lines after it until its key comes again.
//
// Every scan starts afresh: the start level its caller gives, no password and
// no name. (A password left over from the scan before would protect the
// entries before the list's first password line in one scan and not in the
// next: the same list must give the same answer every time.)
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "config/ini_file.h"

namespace core {
struct Board;
}

namespace config {

struct RecordListKeys {
  std::string_view base;        // "group": group.ini, or VEKO.INI when that is missing
  std::string_view terminator;  // "END_OF_GROUPS="
  std::string_view security;    // "GROUP_SECURITY="; empty when the list has no levels
  std::string_view password;    // "GROUP_PASSWORD="; empty when it has no passwords
  std::string_view name;        // "GROUP_NAME=", "FILES_AREA=", "DOORS_NAME=", ...
};

// One line of the list and what is in force at it (its own value included
// when it is a security, password or name line).
struct ListLine {
  const IniLine& line;
  int level;                    // 0-999; a value out of range or not a number counts as 0
  const std::string& password;  // the first 25 characters; empty: none
  const std::string& name;      // the first 50 characters
};

// Reads the list until its terminator or its end, or until `each` returns
// false. False when neither the list nor VEKO.INI could be opened.
bool ReadRecordList(core::Board& board, const RecordListKeys& keys, int start_level,
                    const std::function<bool(const ListLine&)>& each);

}  // namespace config
