#include "session/chat.h"

#include "core/events.h"
#include "io/open_prompt.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "io/status_line.h"
#include "line/com_port.h"
#include "logs/node_log.h"
#include "rights/access.h"
#include "session/console_keys.h"
#include "session/events.h"

namespace session {

namespace {

constexpr int kChatLine = 78;

class ChatActive {
 public:
  explicit ChatActive(Board& board) : board_(board) { board_.events.chat_active = true; }
  ~ChatActive() { board_.events.chat_active = false; }
  ChatActive(const ChatActive&) = delete;
  ChatActive& operator=(const ChatActive&) = delete;

 private:
  Board& board_;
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
PageEnd TakePageKeys(Board& board) {
  PageEnd end = PageEnd::kUnanswered;
  for (int i = 0; i < kKeysPerLook; ++i) {
    const io::Keys keys = io::PollKey(board, true);
    if (keys.empty()) break;
    if (keys.abort && end == PageEnd::kUnanswered) {
      end = keys.local_key ? PageEnd::kSysopEscaped : PageEnd::kCallerEscaped;
    }
  }
  return end;
}

// The second after each bell, the keyboards watched all through it.
PageEnd WaitWatchingKeys(Board& board, double seconds) {
  line::FlushComOutput(board);  // the dot and the bell reach the caller now
  const double until = board.os.clock.Monotonic() + seconds;
  for (;;) {
    const PageEnd end = TakePageKeys(board);
    if (end != PageEnd::kUnanswered || board.os.clock.Monotonic() >= until) return end;
    core::WaitForInput(board, until);
  }
}

// The caller's page: answered only by an escape from the local keyboard.
bool PageAnswered(Board& board) {
  ConsoleNote(board, "SysOp:  Press ESC to answer page", true);
  ConsoleNote(board, "        Press F2 to see who's calling", false);
  logs::WriteNodeLog(board, "Paged SysOp");
  int& length = board.events.page_length;
  length += 10;
  if (length > 50) length = 10;
  if (PageSysop(board, length) != PageEnd::kSysopEscaped) {
    io::Out(board, "");
    io::Out(board, "No answer!  Please try again later.~n");
    return false;
  }
  io::Out(board, "");
  io::Out(board, "Hello.  This is the SysOp.  How can I help you?");
  logs::WriteNodeLog(board, "Local SysOp answered page");
  return true;
}

}  // namespace

void Chat(Board& board, bool forced) {
  if (board.events.chat_active) {
    io::ShowStatus(board, "CHAT MODE is already ACTIVE");
    return;
  }
  ChatActive active(board);
  if (forced) {
    io::ClearStatus(board);
    io::RemoveInputCursor(board);
    io::Out(board, "");
    io::Out(board, "CHAT MODE is ACTIVE~b");
    logs::WriteNodeLog(board, "(Local SysOp FORCED CHAT)");
  } else if (!PageAnswered(board)) {
    return;
  }
  ConsoleNote(board, "SysOp:  Press ESC to end CHAT", true);
  io::Out(board, "");

  core::InputState& in = board.input;
  const bool echo_mask = in.echo_mask;
  in.echo_mask = false;
  {
    rights::SessionTimerStopped timer(board);
    logs::WriteNodeLog(board, "CHAT STARTED~ndc");
    io::Reply line;
    do {
      bool wrap = true;
      line = io::PromptInput(board, kChatLine, wrap);
      logs::WriteNodeLog(board, line.typed);
    } while (!(line.abort && line.local_key));
    logs::WriteNodeLog(board, "CHAT COMPLETED~ndc");
  }
  in.echo_mask = echo_mask;
  io::PressAnyKey(board);
  // The caller was at a prompt when the SysOp took over: he gets it back.
  if (forced) io::ShowPromptAgain(board);
}

PageEnd PageSysop(Board& board, int beeps) {
  io::Out(board, "");
  io::Out(board, "Paging SysOp...~;");
  board.input.page_escapes_until = 0;
  PageEnd end = TakePageKeys(board);
  for (int i = 0; i < beeps && end == PageEnd::kUnanswered; ++i) {
    io::Out(board, ".~;");
    io::Bell(board);
    end = WaitWatchingKeys(board, 1);
  }
  io::Out(board, "");
  if (end != PageEnd::kSysopEscaped) {
    board.input.page_escapes_until = board.os.clock.Monotonic() + kLateEscapeSeconds;
  }
  return end;
}

void ReservationPage(Board& board) {
  ConsoleNote(board, "SysOp:  Press ESC to stop beeping", true);
  logs::WriteNodeLog(board, "System RESERVED:  Paged SysOp");
  if (PageSysop(board, 50) == PageEnd::kUnanswered) {
    logs::WriteNodeLog(board, "No answer after 50 beeps - System going back on line");
    return;
  }
  platform::Console& console = board.os.console;
  console.NewLine();
  console.Write("Reservation page answered - Standby for recycling");
  console.NewLine();
  logs::WriteNodeLog(board, "Local SysOp answered reservation page");
}

}  // namespace session
