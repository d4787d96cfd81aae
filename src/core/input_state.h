// The results of the last input and the prompted-input routine's state that
// lives for the whole run (written by io/).
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace core {

// The prompt that is open now, kept so that it can be shown again (see
// io/open_prompt.h).
struct OpenPrompt {
  std::string text;       // its own text on its line, as it stood when it began
  std::string menu_line;  // a menu's prompt line, above the ": " of its text
  const std::string* typed = nullptr;  // its line so far; nullptr: no prompt is open
};

struct InputState {
  // The run-wide input results (Answer, AnswerUpper, AnswerValue, CrFlag,
  // AbortFlag, NonstopFlag, LocalKeyFlag): each prompt leaves its Reply here
  // as well, and PollKey and the More prompt set the flags.
  std::string answer;
  std::string answer_upper;
  std::int32_t answer_value = 0;
  bool cr = false;
  bool abort = false;
  bool nonstop = false;
  bool local_key = false;
  bool echo_mask = false;  // EchoMask: echo "*" for each character
  std::string typed;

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
