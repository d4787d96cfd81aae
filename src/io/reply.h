// The reply a prompt hands back: the line read and the flags it left.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace io {

// What one prompt read: the line and the flags it left.
struct Reply {
  std::string answer;        // the line in lower case
  std::string upper;         // the line in upper case
  std::string typed;         // the line as typed (for the hot keys, names, texts)
  std::int32_t value = 0;    // the number at its start, rounded; 0 when none
  bool cr = false;           // the line was empty and not aborted
  bool abort = false;        // ESC or one of its equivalents
  bool nonstop = false;      // the line was a single blank
  bool local_key = false;    // the last key came from the console

  bool Is(std::string_view word) const { return answer == word; }
  char First() const { return answer.empty() ? '\0' : answer[0]; }
};

}  // namespace io
