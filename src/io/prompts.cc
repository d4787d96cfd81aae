#include "io/prompts.h"

#include <string>

#include "io/output.h"
#include "io/prompt_input.h"
#include "io/text.h"
#include "modem/com_port.h"
#include "session/board.h"
#include "session/events.h"

namespace io {

using session::Board;

void AskMenu(Board& board, std::string_view title, std::string_view commands) {
  Out(board, "");
  Out(board, title);
  Out(board, "");
  Out(board, std::string(commands) + "~:");
  PromptInput(board, 2);
}

void OneKeyPrompt(Board& board, std::string_view prompt) {
  Out(board, std::string(prompt) + " ~;");
  const double deadline = board.os.clock.Monotonic() + kInputSeconds;
  std::string key;
  for (;;) {
    key = PollKey(board, true);
    if (!key.empty() || board.os.clock.Monotonic() > deadline) break;
    board.os.clock.Sleep(5);
  }
  board.input.answer = Lower(key);
  if (board.call.user.backspacing == 0) {
    Out(board, "");
    return;
  }
  // Erase the prompt so that the display goes on where it stood.
  const std::size_t width = prompt.size() + 1;
  platform::Console& console = board.os.console;
  console.MoveCursor(console.Row(), 1);
  console.Write(std::string(width, ' '));
  console.MoveCursor(console.Row(), 1);
  if (board.call.remote) {
    modem::ComWrite(board, std::string(width, '\b') + std::string(width, ' ') +
                               std::string(width, '\b'));
  }
}

void MorePrompt(Board& board, int& line_counter, bool force_read) {
  InputState& in = board.input;
  if (in.nonstop) return;
  const int screen_length = board.call.user.screen_length;
  if (in.cr) {
    line_counter = screen_length;
  } else {
    ++line_counter;
  }
  if (line_counter < screen_length) return;
  line_counter = 0;
  OneKeyPrompt(board, force_read ? "More (CR), Nonstop (SPACE)"
                                 : "More (CR), Nonstop (SPACE), Abort (ESC)");
  if (in.answer == "a") in.abort = true;
  if (in.answer == "n") in.nonstop = true;
}

void PressAnyKey(Board& board) {
  if (board.input.nonstop) {
    board.input.nonstop = false;
    return;
  }
  OneKeyPrompt(board, "Press any key to continue");
}

void LocalPressAnyKey(Board& board) {
  platform::Console& console = board.os.console;
  if (!console.Present()) return;  // headless: nobody could press it
  console.Write("Press any key to continue ");
  for (;;) {
    session::ServiceEvents(board);
    if (!board.input.local_keys.empty()) {
      board.input.local_keys.pop_front();
      break;
    }
    board.os.clock.Sleep(5);
  }
  console.MoveCursor(console.Row(), 1);
  console.Write(std::string(26, ' '));
  console.MoveCursor(console.Row(), 1);
}

void YesNo(Board& board, std::string_view question) {
  InputState& in = board.input;
  Out(board, "");
  for (;;) {
    Out(board, std::string(question) + " (y/N)?  ~;");
    PromptInput(board, 2);
    if (in.answer == "y" || in.answer == "n" || in.answer == "yn") return;
    if (in.cr || in.abort) {
      in.answer = "n";
      return;
    }
  }
}

void AddOnLast(int index, int last, int& counter, int extra) {
  if (index == last) counter += extra;
}

}  // namespace io
