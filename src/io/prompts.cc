#include "io/prompts.h"

#include <string>

#include "core/board.h"
#include "core/events.h"
#include "io/open_prompt.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "line/com_port.h"
#include "text/text.h"

namespace io {

using core::Board;

std::string OneKeyPrompt(Board& board, std::string_view prompt) {
  Out(board, std::string(prompt) + " ~;");
  const std::string nothing_typed;
  PromptOpen open(board, nothing_typed);  // a forced chat meanwhile shows it again
  const double deadline = board.os.clock.Monotonic() + kInputSeconds;
  std::string key;
  for (;;) {
    key = PollKey(board, true);
    if (!key.empty() || board.os.clock.Monotonic() > deadline) break;
    core::WaitForInput(board);
  }
  board.input.answer = text::Lower(key);
  if (board.call.user.backspacing == 0) {
    Out(board, "");
    return board.input.answer;
  }
  // Erase the prompt so that the display goes on where it stood.
  const std::size_t width = prompt.size() + 1;
  platform::Console& console = board.os.console;
  console.MoveCursor(console.Row(), 1);
  console.Write(std::string(width, ' '));
  console.MoveCursor(console.Row(), 1);
  if (board.call.remote) {
    line::ComWrite(board,
                   std::string(width, '\b') + std::string(width, ' ') + std::string(width, '\b'));
  }
  return board.input.answer;
}

void MorePrompt(Board& board, int& line_counter, bool force_read) {
  core::InputState& in = board.input;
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
    core::ServiceEvents(board);
    if (!board.input.local_keys.empty()) {
      board.input.local_keys.pop_front();
      break;
    }
    core::WaitForInput(board);
  }
  console.MoveCursor(console.Row(), 1);
  console.Write(std::string(26, ' '));
  console.MoveCursor(console.Row(), 1);
}

bool YesNo(Board& board, std::string_view question) {
  Out(board, "");
  for (;;) {
    Out(board, std::string(question) + " (y/N)?  ~;");
    const Reply reply = PromptInput(board, 2);
    if (reply.Is("y") || reply.Is("n") || reply.Is("yn")) return reply.Is("y");
    if (reply.cr || reply.abort) {
      board.input.answer = "n";
      return false;
    }
  }
}

void AddOnLast(int index, int last, int& counter, int extra) {
  if (index == last) counter += extra;
}

}  // namespace io

namespace io {

void Pause(core::Board& board, double seconds, bool interruptible) {
  line::FlushComOutput(board);  // what came before the pause is seen during it
  const double target = board.os.clock.Monotonic() + seconds;
  while (board.os.clock.Monotonic() < target) {
    if (interruptible) {
      if (!PollKey(board, false).empty()) return;
    } else {
      core::ServiceEvents(board);
    }
    core::WaitForInput(board, target);
  }
}

}  // namespace io
