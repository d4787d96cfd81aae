// The INI line syntax shared by VEKO.INI and the record-list files, and the
// reader of a record list (GROUP.INI, FILES.INI, DOORS.INI, PROTOCOL.INI)
// that falls back to VEKO.INI when the list file is missing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace core {
struct Board;
}

namespace config {

struct IniLine {
  bool comment = false;  // holds a "~" anywhere: ignored entirely
  std::string key;       // up to and including the first "=", upper-cased; empty without "="
  std::string value;     // after the "=", blanks trimmed
  double number = 0;     // the value read as a number
};

IniLine ParseIniLine(std::string_view line);

// The text the debug trace gets for a line: a key ending in "PASSWORD=" is
// traced without its value.
std::string TraceText(std::string_view line);

// Reads the list `base` ("group", "files", "doors", "protocol") from base.ini,
// or from VEKO.INI when that file is missing, calling `line` for each
// non-comment line until the terminator key or the end of the file. The
// callback returns false to stop early. Returns false when neither file opens.
bool ReadIniList(core::Board& board, std::string_view base, std::string_view terminator,
                 const std::function<bool(const IniLine&)>& line);

}  // namespace config
