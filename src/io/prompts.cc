#include "io/prompts.h"

#include <string>

#include "core/events.h"
#include "io/open_prompt.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "line/com_port.h"
#include "text/text.h"

namespace io {

std::string OneKeyPrompt(const Terminal& t, std::string_view prompt) {
  Out(t, std::string(prompt) + " ~;");
  const std::string nothing_typed;
  PromptOpen open(t, nothing_typed);  // a forced chat meanwhile shows it again
  const double deadline = t.clock.Monotonic() + kInputSeconds;
  std::string key;
  for (;;) {
    key = PollKey(t, true).bytes;
    if (!key.empty() || t.clock.Monotonic() > deadline) break;
    core::WaitForInput(t.events);
  }
  std::string& answer = t.input.last.answer;
  answer = text::Lower(key);
  if (t.call.user.backspacing == 0) {
    Out(t, "");
    return answer;
  }
  // Erase the prompt so that the display goes on where it stood.
  const std::size_t width = prompt.size() + 1;
  platform::Console& console = t.console;
  console.MoveCursor(console.Row(), 1);
  console.Write(std::string(width, ' '));
  console.MoveCursor(console.Row(), 1);
  if (t.call.remote) {
    line::ComWrite(t.line,
                   std::string(width, '\b') + std::string(width, ' ') + std::string(width, '\b'));
  }
  return answer;
}

Keys MorePrompt(const Terminal& t, int& line_counter, bool force_read) {
  Reply& last = t.input.last;
  if (last.nonstop) return FlagsNow(last);
  const int screen_length = t.call.user.screen_length;
  if (last.cr) {
    line_counter = screen_length;
  } else {
    ++line_counter;
  }
  if (line_counter < screen_length) return FlagsNow(last);
  line_counter = 0;
  std::string answer = OneKeyPrompt(
      t, force_read ? "More (CR), Nonstop (SPACE)" : "More (CR), Nonstop (SPACE), Abort (ESC)");
  if (answer == "a") last.abort = true;
  if (answer == "n") last.nonstop = true;
  return FlagsNow(last, std::move(answer));
}

Keys PressAnyKey(const Terminal& t) {
  Reply& last = t.input.last;
  if (last.nonstop) {
    last.nonstop = false;
    return FlagsNow(last);
  }
  std::string answer = OneKeyPrompt(t, "Press any key to continue");
  return FlagsNow(last, std::move(answer));
}

void LocalPressAnyKey(const Terminal& t) {
  platform::Console& console = t.console;
  if (!console.Present()) return;  // headless: nobody could press it
  console.Write("Press any key to continue ");
  for (;;) {
    core::ServiceEvents(t.events);
    if (!t.input.local_keys.empty()) {
      t.input.local_keys.pop_front();
      break;
    }
    core::WaitForInput(t.events);
  }
  console.MoveCursor(console.Row(), 1);
  console.Write(std::string(26, ' '));
  console.MoveCursor(console.Row(), 1);
}

Reply YesNoReply(const Terminal& t, std::string_view question) {
  Out(t, "");
  for (;;) {
    Out(t, std::string(question) + " (y/N)?  ~;");
    Reply reply = PromptInput(t, 2);
    if (reply.Is("y") || reply.Is("n") || reply.Is("yn")) return reply;
    if (reply.cr || reply.abort) {
      reply.answer = "n";
      t.input.last.answer = "n";
      return reply;
    }
  }
}

bool YesNo(const Terminal& t, std::string_view question) { return YesNoReply(t, question).Is("y"); }

void AddOnLast(int index, int last, int& counter, int extra) {
  if (index == last) counter += extra;
}

Keys Pause(const Terminal& t, double seconds, bool interruptible) {
  line::FlushComOutput(t.line);  // what came before the pause is seen during it
  const double target = t.clock.Monotonic() + seconds;
  while (t.clock.Monotonic() < target) {
    if (interruptible) {
      Keys keys = PollKey(t, false);
      if (!keys.empty()) return keys;
    } else {
      core::ServiceEvents(t.events);
    }
    core::WaitForInput(t.events, target);
  }
  return FlagsNow(t.input.last);
}

}  // namespace io
