// Prompted input: one line of at most 78 characters from the console or the
// caller, with its own cursor, echo, backspacing, tabs, word wrap, the
// 300-second limit, the break and abort keys and the hot keys.
#pragma once

#include <string>
#include <string_view>

namespace session { struct Board; }

namespace io {

inline constexpr int kInputSeconds = 300;

// Reads one line. `wrap` is the caller's: the line word-wraps while it is
// true, and it becomes false when the line ends by CR or an abort key.
void PromptInput(session::Board& board, int max_length, bool& wrap);
void PromptInput(session::Board& board, int max_length);
// Looks at the keyboards without waiting; returns what came (maybe nothing).
std::string PollKey(session::Board& board, bool reset_flags);
// Takes the drawn cursor off the screen and ends the line being typed.
void RemoveInputCursor(session::Board& board);
// Every occurrence of `c` in `text` replaced by `replacement`.
std::string ReplaceChar(std::string_view text, char c, std::string_view replacement);

}  // namespace io
