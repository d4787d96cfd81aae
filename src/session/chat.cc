#include "session/chat.h"

#include "core/events.h"
#include "io/open_prompt.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "io/status_line.h"
#include "line/com_port.h"
#include "rights/access.h"
#include "session/console_keys.h"

namespace session {

namespace {

constexpr int kChatLine = 78;

class ChatActive {
 public:
  explicit ChatActive(core::EventState& events) : events_(events) { events_.chat_active = true; }
  ~ChatActive() { events_.chat_active = false; }
  ChatActive(const ChatActive&) = delete;
  ChatActive& operator=(const ChatActive&) = delete;

 private:
  core::EventState& events_;
};

// An escape the SysOp presses this long after the page ended unanswered was
// still meant for the page: the prompt that follows drops it.
constexpr double kLateEscapeSeconds = 3;
// Keys waiting at one look: plenty for what a person types in a second, and
// a caller who sends nonstop cannot hold the page.
constexpr int kKeysPerLook = 64;

// Everything the keyboards hold now is the page's, so that none of it is
// left for the prompt that follows; the first escape from either side stops
// the page.
PageEnd TakePageKeys(const io::Terminal& t) {
  PageEnd end = PageEnd::kUnanswered;
  for (int i = 0; i < kKeysPerLook; ++i) {
    const io::Keys keys = io::PollKey(t, true);
    if (keys.empty()) break;
    if (keys.abort && end == PageEnd::kUnanswered) {
      end = keys.local_key ? PageEnd::kSysopEscaped : PageEnd::kCallerEscaped;
    }
  }
  return end;
}

// The second after each bell, the keyboards watched all through it.
PageEnd WaitWatchingKeys(const io::Terminal& t, double seconds) {
  line::FlushComOutput(t.line);  // the dot and the bell reach the caller now
  const double until = t.clock.Monotonic() + seconds;
  for (;;) {
    const PageEnd end = TakePageKeys(t);
    if (end != PageEnd::kUnanswered || t.clock.Monotonic() >= until) return end;
    core::WaitForInput(t.events, until);
  }
}

// The caller's page: answered only by an escape from the local keyboard.
bool PageAnswered(const io::Terminal& t) {
  ConsoleNote(t, "SysOp:  Press ESC to answer page", true);
  ConsoleNote(t, "        Press F2 to see who's calling", false);
  t.Log("Paged SysOp");
  int& length = t.events.state.page_length;
  length += 10;
  if (length > 50) length = 10;
  if (PageSysop(t, length) != PageEnd::kSysopEscaped) {
    io::Out(t, "");
    io::Out(t, "No answer!  Please try again later.~n");
    return false;
  }
  io::Out(t, "");
  io::Out(t, "Hello.  This is the SysOp.  How can I help you?");
  t.Log("Local SysOp answered page");
  return true;
}

}  // namespace

void Chat(const io::Terminal& t, bool forced) {
  if (t.events.state.chat_active) {
    io::ShowStatus(t, "CHAT MODE is already ACTIVE");
    return;
  }
  ChatActive active(t.events.state);
  if (forced) {
    io::ClearStatus(t);
    io::RemoveInputCursor(t);
    io::Out(t, "");
    io::Out(t, "CHAT MODE is ACTIVE~b");
    t.Log("(Local SysOp FORCED CHAT)");
  } else if (!PageAnswered(t)) {
    return;
  }
  ConsoleNote(t, "SysOp:  Press ESC to end CHAT", true);
  io::Out(t, "");

  core::InputState& in = t.input;
  const bool echo_mask = in.echo_mask;
  in.echo_mask = false;
  {
    rights::SessionTimerStopped timer(t);
    t.Log("CHAT STARTED~ndc");
    io::Reply line;
    do {
      bool wrap = true;
      line = io::PromptInput(t, kChatLine, wrap);
      t.Log(line.typed);
    } while (!(line.abort && line.local_key));
    t.Log("CHAT COMPLETED~ndc");
  }
  in.echo_mask = echo_mask;
  io::PressAnyKey(t);
  // The caller was at a prompt when the SysOp took over: he gets it back.
  if (forced) io::ShowPromptAgain(t);
}

PageEnd PageSysop(const io::Terminal& t, int beeps) {
  io::Out(t, "");
  io::Out(t, "Paging SysOp...~;");
  t.input.page_escapes_until = 0;
  PageEnd end = TakePageKeys(t);
  for (int i = 0; i < beeps && end == PageEnd::kUnanswered; ++i) {
    io::Out(t, ".~;");
    io::Bell(t);
    end = WaitWatchingKeys(t, 1);
  }
  io::Out(t, "");
  if (end != PageEnd::kSysopEscaped) {
    t.input.page_escapes_until = t.clock.Monotonic() + kLateEscapeSeconds;
  }
  return end;
}

void ReservationPage(const io::Terminal& t) {
  ConsoleNote(t, "SysOp:  Press ESC to stop beeping", true);
  t.Log("System RESERVED:  Paged SysOp");
  if (PageSysop(t, 50) == PageEnd::kUnanswered) {
    t.Log("No answer after 50 beeps - System going back on line");
    return;
  }
  platform::Console& console = t.console;
  console.NewLine();
  console.Write("Reservation page answered - Standby for recycling");
  console.NewLine();
  t.Log("Local SysOp answered reservation page");
}

}  // namespace session
