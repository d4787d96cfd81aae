// Tells a UTF-8 terminal from one that draws each byte (CP437) in one round
// trip, for a caller whose terminal type does not tell: the terminal is asked
// for its cursor position (DSR 6) before and after one two-byte character
// sent in UTF-8 ("é", C3 A9). The cursor moves one column on a UTF-8
// terminal and two on the other kind. The reports (ESC [ row ; column R)
// come back among what the terminal sends. No I/O: bytes in, the answer out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset.h"

namespace netmodem {

class CharsetProbe {
 public:
  // The question: the cursor saved, its position asked, the character, the
  // position asked again.
  static constexpr std::string_view kQuestion = "\0337\033[6n\303\251\033[6n";
  // What undoes the question on the screen: the cursor back where it was,
  // what the character left erased.
  static constexpr std::string_view kCleanup = "\0338\033[K";

  // What the terminal sent while the question was out; the reports in it
  // are taken, the rest is dropped (nothing before a call reaches the board).
  void Feed(std::string_view bytes);
  // Both reports have come.
  bool Answered() const { return columns_.size() >= 2; }
  // The terminal's set once both reports have come and they tell it (a
  // move of one column or two on the same row); nullopt otherwise.
  std::optional<platform::Charset> Result() const;

 private:
  std::string partial_;  // a report cut short by the end of a read
  std::vector<int> rows_, columns_;
};

}  // namespace netmodem
