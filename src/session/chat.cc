#include "session/chat.h"

#include "core/events.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "io/status_line.h"
#include "logs/node_log.h"
#include "session/console_keys.h"
#include "session/events.h"
#include "users/logon.h"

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

  io::InputState& in = board.input;
  const bool echo_mask = in.echo_mask;
  in.echo_mask = false;
  {
    users::SessionTimerStopped timer(board);
    logs::WriteNodeLog(board, "CHAT STARTED~ndc");
    do {
      bool wrap = true;
      io::PromptInput(board, kChatLine, wrap);
      logs::WriteNodeLog(board, in.typed);
    } while (!(in.abort && in.local_key));
    logs::WriteNodeLog(board, "CHAT COMPLETED~ndc");
  }
  in.echo_mask = echo_mask;
  io::PressAnyKey(board);
}

PageEnd PageSysop(Board& board, int beeps) {
  io::Out(board, "");
  io::Out(board, "Paging SysOp...~;");
  PageEnd end = PageEnd::kUnanswered;
  for (int i = 0; i < beeps; ++i) {
    io::PollKey(board, true);
    if (board.input.abort) {
      end = board.input.local_key ? PageEnd::kSysopEscaped : PageEnd::kCallerEscaped;
      break;
    }
    io::Out(board, ".~;");
    io::Bell(board);
    io::Pause(board, 1, false);
  }
  io::Out(board, "");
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
