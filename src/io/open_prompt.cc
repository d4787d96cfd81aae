#include "io/open_prompt.h"

#include <algorithm>

#include "io/output.h"

namespace io {

PromptOpen::PromptOpen(const Terminal& t, const std::string& typed)
    : input_(t.input), outer_(t.input.open_prompt) {
  const core::ScreenState& screen = t.screen;
  // What stands on the line before the cursor; anything the output writer
  // did not write there (a pause erased by backspaces) is not the prompt's.
  std::string text = screen.open_line;
  const std::size_t before_cursor = static_cast<std::size_t>(std::max(0, t.console.Column() - 1));
  if (text.size() > before_cursor) text.erase(0, text.size() - before_cursor);
  const bool menu = text == ": " && !screen.menu_line.empty();
  input_.open_prompt = {text, menu ? screen.menu_line : std::string(), &typed};
}

PromptOpen::~PromptOpen() { input_.open_prompt = outer_; }

void ShowPromptAgain(const Terminal& t) {
  const core::OpenPrompt open = t.input.open_prompt;
  if (open.typed == nullptr) return;
  if (t.console.Column() > 1) Out(t, "");
  if (!open.menu_line.empty()) {
    Out(t, open.menu_line + "~:");
  } else if (!open.text.empty()) {
    Out(t, open.text + "~;");
  }
  const std::string& typed = *open.typed;
  if (!typed.empty()) {
    Out(t, (t.input.echo_mask ? std::string(typed.size(), '*') : typed) + "~;");
  }
}

}  // namespace io
