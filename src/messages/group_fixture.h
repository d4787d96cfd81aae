// Test fixtures for the message group files, built byte by byte from the
// record layouts (group_files.h), independent of the codecs: a group of
// numbered messages, each of a given number of lines and its end-of-text
// record, and pointer records. Used by tests and benchmarks only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace messages::fixture {

inline void Put(std::string& record, std::size_t offset, const std::string& text) {
  record.replace(offset, text.size(), text);
}
inline std::string Le16(int v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string Le32(long v) {
  return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>((v >> 16) & 0xFFFF));
}

// The header of message `number`, its text starting at record `first_line`.
// Every other field follows from the number, so the same message reads the
// same before and after a scroll but for its FirstLine.
inline std::string HeaderRecord(long number, int first_line) {
  std::string r(247, ' ');
  Put(r, 0, Le16(2));
  Put(r, 2, Le16(number % 7 == 0 ? 0xFFFF : 0));  // some deleted
  Put(r, 4, Le16(number % 5 == 0 ? 0xFFFF : 0));  // some private
  Put(r, 6, "00000000");
  Put(r, 14, "ID" + std::to_string(100000 + number % 1000).substr(0, 6));
  Put(r, 22, "ALL");
  Put(r, 73, "Writer " + std::to_string(number % 13));
  Put(r, 124, "Subject of message " + std::to_string(number));
  Put(r, 174, "12-01-2026");
  Put(r, 184, "10:00:00");
  Put(r, 192, "12-01-2026");
  Put(r, 202, "10:00:00");
  Put(r, 210, Le32(number));
  Put(r, 214, Le16(static_cast<int>(number % 3)));
  Put(r, 216, Le32(number > 1 && number % 4 == 0 ? number - 1 : 0));  // some replies
  Put(r, 220, Le16(first_line));
  return r;
}

inline std::string TextRecord(const std::string& line) {
  std::string r(78, ' ');
  Put(r, 0, line);
  return r;
}

inline std::string PointerRecord(const std::string& user_id, long last_read) {
  std::string r(30, ' ');
  Put(r, 0, user_id);
  Put(r, 8, "12-20-2026");
  Put(r, 18, "09:30:00");
  Put(r, 26, Le32(last_read));
  return r;
}

struct GroupBytes {
  std::string hdr, msg, ptr;
};

// `count` messages numbered from `first_number`, each of `lines` lines and
// its end-of-text record, the first starting at text record 1; `pointers`
// are (UserId, LastRead) pairs.
inline GroupBytes Group(int count, int lines, long first_number,
                        const std::vector<std::pair<std::string, long>>& pointers = {}) {
  GroupBytes g;
  g.hdr.reserve(static_cast<std::size_t>(count) * 247);
  g.msg.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(lines + 1) * 78);
  for (int i = 0; i < count; ++i) {
    const long number = first_number + i;
    g.hdr += HeaderRecord(number, i * (lines + 1) + 1);
    for (int l = 1; l <= lines; ++l) {
      g.msg += TextRecord("Line " + std::to_string(l) + " of message " + std::to_string(number));
    }
    g.msg += TextRecord("\x03");
  }
  for (const auto& [id, last_read] : pointers) g.ptr += PointerRecord(id, last_read);
  return g;
}

}  // namespace messages::fixture
