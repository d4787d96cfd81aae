#include "users/system_menu.h"

#include "extras/doors.h"
#include "io/menu.h"
#include "logs/log_menu.h"
#include "users/logon.h"
#include "users/user_editor.h"

namespace users {

void SystemMenu(core::Board& board) {
  using Role = io::Command::Role;
  bool leave = false;
  const io::Menu menu{"SYSTEM",
                      {
                          {"Main", [&](auto&) { leave = true; }, Role::kDefault},
                          {"Log", [&](auto&) { logs::LogMenu(board); }},
                           {"Users", [&](auto&) { UsersEditor(board); }},
                           {"Hold", [&](auto&) { extras::HoldSystem(board); }},
                           {"DOS", [&](auto&) { extras::DropToDos(board); }},
                          {"Quit", [&](auto&) { ConfirmLogOff(board); }, Role::kQuit},
                      }};
  while (!leave) io::RunMenu(board, menu);
}

}  // namespace users
