// Prompted input: one line of at most 78 characters from the console or the
// caller, with its own cursor, echo, backspacing, tabs, word wrap, the
// 300-second limit, the break and abort keys and the hot keys.
#pragma once

#include <string>
#include <string_view>

#include "core/input_state.h"
#include "io/reply.h"

namespace core { struct Board; }

namespace io {

inline constexpr int kInputSeconds = 300;
// Keys typed ahead that wait for the prompts to come: plenty for a person, and
// a caller who sends nonstop cannot make the board hold more; the excess is
// dropped.
inline constexpr std::size_t kTypeAheadLimit = 4096;

// Reads one line and returns it; the run-wide input results get the same.
// `wrap` is the caller's: the line word-wraps while it is true, and it
// becomes false when the line ends by CR or an abort key.
Reply PromptInput(core::Board& board, int max_length, bool& wrap);
Reply PromptInput(core::Board& board, int max_length);
// Looks at the keyboards without waiting; returns what came (maybe nothing).
std::string PollKey(core::Board& board, bool reset_flags);
// Takes the drawn cursor off the screen and ends the line being typed.
void RemoveInputCursor(core::Board& board);
// Every occurrence of `c` in `text` replaced by `replacement`.
std::string ReplaceChar(std::string_view text, char c, std::string_view replacement);

// Keeps the run-wide input results and the wrap carry of the prompt that is
// open, and puts them back when it goes: a hot key's action and a console
// key's dialogue (the forced chat) run inside one, so the interrupted prompt
// or display goes on as if they had not happened.
class ResultsKept {
 public:
  explicit ResultsKept(core::Board& board);
  ~ResultsKept();
  ResultsKept(const ResultsKept&) = delete;
  ResultsKept& operator=(const ResultsKept&) = delete;

 private:
  core::InputState& input_;
  Reply saved_;
  std::string carry_;
};

}  // namespace io
