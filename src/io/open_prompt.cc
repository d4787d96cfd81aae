#include "io/open_prompt.h"

#include <algorithm>

#include "core/board.h"
#include "io/output.h"

namespace io {

PromptOpen::PromptOpen(core::Board& board, const std::string& typed)
    : input_(board.input), outer_(board.input.open_prompt) {
  const core::ScreenState& screen = board.screen;
  // What stands on the line before the cursor; anything the output writer
  // did not write there (a pause erased by backspaces) is not the prompt's.
  std::string text = screen.open_line;
  const std::size_t before_cursor = static_cast<std::size_t>(std::max(0, board.os.console.Column() - 1));
  if (text.size() > before_cursor) text.erase(0, text.size() - before_cursor);
  const bool menu = text == ": " && !screen.menu_line.empty();
  input_.open_prompt = {text, menu ? screen.menu_line : std::string(), &typed};
}

PromptOpen::~PromptOpen() { input_.open_prompt = outer_; }

void ShowPromptAgain(core::Board& board) {
  const core::OpenPrompt open = board.input.open_prompt;
  if (open.typed == nullptr) return;
  if (board.os.console.Column() > 1) Out(board, "");
  if (!open.menu_line.empty()) {
    Out(board, open.menu_line + "~:");
  } else if (!open.text.empty()) {
    Out(board, open.text + "~;");
  }
  const std::string& typed = *open.typed;
  if (!typed.empty()) {
    Out(board, (board.input.echo_mask ? std::string(typed.size(), '*') : typed) + "~;");
  }
}

}  // namespace io
