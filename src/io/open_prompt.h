// The prompt that is open, kept so that it can be shown again: a dialogue at
// the console (the SysOp's forced chat) takes over the caller's screen in the
// middle of his prompt, and he gets the prompt back as it stood.
#pragma once

#include <string>

#include "core/input_state.h"
#include "io/terminal.h"

namespace io {

// While one lives, its prompt is the open one: the prompt's text is what the
// output writer had left on the line when the prompt began, and `typed` is
// the line typed so far. A prompt opened meanwhile (the chat's own) is the
// open one until it ends.
class PromptOpen {
 public:
  PromptOpen(const Terminal& t, const std::string& typed);
  ~PromptOpen();
  PromptOpen(const PromptOpen&) = delete;
  PromptOpen& operator=(const PromptOpen&) = delete;

 private:
  core::InputState& input_;
  core::OpenPrompt outer_;
};

// The open prompt again, on a line of its own: a menu's prompt line and its
// ": ", or the prompt's own text, then what has been typed into it ("*" for
// each character under EchoMask). Nothing when no prompt is open.
void ShowPromptAgain(const Terminal& t);

}  // namespace io
