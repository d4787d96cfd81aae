// The results of the last input and the prompted-input routine's own state.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace io {

struct InputState {
  // Results, overwritten by every prompt.
  std::string answer;        // Answer: the line in lower case
  std::string answer_upper;  // AnswerUpper
  std::int32_t answer_value = 0;
  bool cr = false;         // CrFlag
  bool abort = false;      // AbortFlag
  bool nonstop = false;    // NonstopFlag
  bool local_key = false;  // LocalKeyFlag: the last key came from the console
  bool echo_mask = false;  // EchoMask: echo "*" for each character
  std::string typed;       // the line as typed, for the hot keys

  // Console keys waiting; the event service moves them here from the keyboard.
  std::deque<unsigned char> local_keys;

  // PromptInput's state kept between calls.
  std::string type_ahead;
  std::string carry;  // the partial word of a wrapped line
  int last_blank = 0;         // position in the buffer of the last blank typed
  int last_blank_column = 0;  // the console column after it
  bool cursor_drawn = false;
  int cursor_column = 0;
  bool ended_by_length = false;
};

}  // namespace io
