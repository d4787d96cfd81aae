#include "session/system_menu.h"

#include "extras/doors.h"
#include "io/menu.h"
#include "session/log_menu.h"
#include "users/logon.h"
#include "users/user_editor.h"

namespace session {

void SystemMenu(core::Board& board) {
  using Role = io::Command::Role;
  bool leave = false;
  const io::Menu menu{"SYSTEM",
                      {
                          {"Main", [&](auto&) { leave = true; }, Role::kDefault},
                          {"Log", [&](auto&) { LogMenu(board); }},
                          {"Users", [&](auto&) { users::UsersEditor(board); }},
                          {"Hold", [&](auto&) { extras::HoldSystem(board); }},
                          {"DOS", [&](auto&) { extras::DropToDos(board); }},
                          {"Quit", [&](auto&) { users::ConfirmLogOff(board); }, Role::kQuit},
                      }};
  while (!leave) io::RunMenu(board, menu);
}

}  // namespace session
