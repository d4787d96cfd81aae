// The results of the last input and the prompted-input routine's state that
// lives for the whole run (written by io/).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace core {

// What one prompt read: the line and the flags it left (Answer, AnswerUpper,
// AnswerValue, CrFlag, AbortFlag, NonstopFlag, LocalKeyFlag).
struct Reply {
  std::string answer;      // the line in lower case
  std::string upper;       // the line in upper case
  std::string typed;       // the line as typed (for the hot keys, names, texts)
  std::int32_t value = 0;  // the number at its start, rounded; 0 when none
  bool cr = false;         // the line was empty and not aborted
  bool abort = false;      // ESC or one of its equivalents
  bool nonstop = false;    // the line was a single blank
  bool local_key = false;  // the last key came from the console

  bool Is(std::string_view word) const { return answer == word; }
  char First() const { return answer.empty() ? '\0' : answer[0]; }
};

// The prompt that is open now, kept so that it can be shown again (see
// io/open_prompt.h).
struct OpenPrompt {
  std::string text;                    // its own text on its line, as it stood when it began
  std::string menu_line;               // a menu's prompt line, above the ": " of its text
  const std::string* typed = nullptr;  // its line so far; nullptr: no prompt is open
};

struct InputState {
  // The run-wide input results: the last prompt's reply, overwritten by
  // every prompt; the key polls and the More prompt set its flags, which
  // paged displays carry from one poll to the next.
  Reply last;
  bool echo_mask = false;  // EchoMask: echo "*" for each character

  // Console keys waiting; the event service moves them here from the keyboard.
  std::deque<unsigned char> local_keys;
  // Until this moment (monotonic seconds) an escape from the console is still
  // the SysOp's late answer to the page that has just ended unanswered, not
  // an answer to the prompt after it: the input drops it.
  double page_escapes_until = 0;

  // What PromptInput keeps between lines.
  std::string type_ahead;
  std::string carry;  // the partial word of a wrapped line

  OpenPrompt open_prompt;

  // The input cursor drawn on the console by the prompt that is open now. A
  // message that interrupts the prompt (an error, the time limit, a chat)
  // takes it off the screen.
  bool cursor_drawn = false;
  int cursor_column = 0;
  bool ended_by_length = false;
};

}  // namespace core
