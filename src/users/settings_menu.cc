#include "users/settings_menu.h"

#include "io/output.h"
#include "io/prompt_input.h"
#include "logs/node_log.h"
#include "session/board.h"
#include "users/logon.h"

namespace users {

using session::Board;

// The caller's settings join the board with the user database.
void SettingsMenu(Board&) {}

void SystemMenu(Board& board) {
  for (;;) {
    io::Out(board, "");
    io::Out(board, "SYSTEM");
    io::Out(board, "");
    io::Out(board, "Main (CR), Log, Users, Hold, DOS, Quit (ESC)~:");
    io::PromptInput(board, 2);
    const std::string& answer = board.input.answer;
    if (answer == "q" || board.input.abort) {
      ConfirmLogOff(board);
    } else if (answer == "l") {
      logs::LogMenu(board);
    } else if (answer == "m" || answer.empty()) {
      return;
    }
  }
}

}  // namespace users
