#include "users/settings_menu.h"

#include "io/prompts.h"
#include "logs/node_log.h"
#include "session/board.h"
#include "users/logon.h"

namespace users {

using session::Board;

// The caller's settings join the board with the user database.
void SettingsMenu(Board&) {}

void SystemMenu(Board& board) {
  for (;;) {
    io::AskMenu(board, "SYSTEM", "Main (CR), Log, Users, Hold, DOS, Quit (ESC)");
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
