#include "session/board_hooks.h"

#include "extras/questionnaire.h"
#include "info/info_screens.h"
#include "io/error_line.h"
#include "io/node_log_screens.h"
#include "io/output.h"
#include "io/prompts.h"
#include "messages/messages_menu.h"
#include "modem/modem_control.h"
#include "rights/access.h"
#include "session/events.h"
#include "session/program_end.h"
#include "text/dates.h"
#include "text/text.h"

namespace session {

BoardHooks::BoardHooks(core::Board& board) : board_(board) { board_.hooks = this; }

BoardHooks::~BoardHooks() {
  if (board_.hooks == this) board_.hooks = nullptr;
}

void BoardHooks::ServiceEvents() { HandleEvents(board_); }

void BoardHooks::HotKey(char key) {
  switch (key) {
    case '@':
      io::Out(board_, "");
      io::Out(board_, text::DateTimeText(board_.os.clock.Now()) + "~n");
      break;
    case '$':
      messages::ShowMailWaiting(board_);
      break;
    case '%':
      io::Out(board_, "");
      io::Out(board_, text::NumStr(rights::MinutesLeft(board_)) + " minute(s) left~n");
      break;
    case '?':
      info::ShowKeysHelp(board_);
      break;
    default:
      break;
  }
}

void BoardHooks::Questionnaire(std::string_view poll, int lines) {
  extras::QuestionnaireInput(board_, poll, lines);
}

bool BoardHooks::AskRetryLocked(std::string_view question) { return io::YesNo(board_, question); }

void BoardHooks::NodeLogFlushBegins() { io::ShowNodeLogFlushBegins(board_); }

void BoardHooks::NodeLogFlushEnds(int lines) {
  io::ShowNodeLogFlushEnds(board_, board_.node_log.dot_counter, lines);
}

void BoardHooks::NodeLogRefused(std::string_view reason) {
  io::ShowErrorLine(board_, reason, true);
}

void BoardHooks::CarrierLost() { modem::DroppedCarrier(board_); }

void BoardHooks::EndRun(bool farewell, int exit_code) { ProgramEnd(board_, farewell, exit_code); }

}  // namespace session
