// Prompted input: one line of at most 78 characters from the console or the
// caller, with its own cursor, echo, backspacing, tabs, word wrap, the
// 300-second limit, the break and abort keys and the hot keys.
#pragma once

#include <string>
#include <string_view>

#include "io/reply.h"
#include "io/terminal.h"

namespace io {

inline constexpr int kInputSeconds = 300;
// Keys typed ahead that wait for the prompts to come: plenty for a person, and
// a caller who sends nonstop cannot make the board hold more; the excess is
// dropped.
inline constexpr std::size_t kTypeAheadLimit = 4096;

// Reads one line and returns it; it is the run-wide input results' last
// reply too. `wrap` is the caller's: the line word-wraps while it is true,
// and it becomes false when the line ends by CR or an abort key.
Reply PromptInput(const Terminal& t, int max_length, bool& wrap);
Reply PromptInput(const Terminal& t, int max_length);
// Looks at the keyboards without waiting: clears the CR flag (and with
// `reset_flags` the abort and nonstop flags too), and returns what came
// (maybe nothing) with the flags as it leaves them.
Keys PollKey(const Terminal& t, bool reset_flags);
// Takes the drawn cursor off the screen and ends the line being typed.
void RemoveInputCursor(const Terminal& t);
// Every occurrence of `c` in `text` replaced by `replacement`.
std::string ReplaceChar(std::string_view text, char c, std::string_view replacement);

// Keeps the run-wide input results and the wrap carry of the prompt that is
// open, and puts them back when it goes: a hot key's action and a console
// key's dialogue (the forced chat) run inside one, so the interrupted prompt
// or display goes on as if they had not happened.
class ResultsKept {
 public:
  explicit ResultsKept(const Terminal& t);
  ~ResultsKept();
  ResultsKept(const ResultsKept&) = delete;
  ResultsKept& operator=(const ResultsKept&) = delete;

 private:
  core::InputState& input_;
  Reply saved_;
  std::string carry_;
};

}  // namespace io
