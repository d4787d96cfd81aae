// The BULLETINS command: MENU.BLT, then any bulletin the caller names or
// numbers.
#include <string>

#include "core/board.h"
#include "extras/extras_menus.h"
#include "io/display_file.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/safe_file_name.h"
#include "store/text_file.h"
#include "text/text.h"

namespace extras {

namespace {

void ShowBulletin(core::Board& board, std::string_view name) {
  io::ShowDisplayFile(board, "", name, true, 5);
}

}  // namespace

void BulletinsMenu(core::Board& board) {
  if (!store::FileExists(board, "menu.blt")) {
    io::Out(board, "");
    io::Out(board, "BULLETINS have not been posted today~n");
    return;
  }
  ShowBulletin(board, "menu.blt");
  const io::Picker picker{"BULLETINS", "Enter bulletin name or number", 9,
                          [&] { ShowBulletin(board, "menu.blt"); },
                          [&](const io::Reply& reply) {
                            std::string base = reply.upper;
                            io::SafeFileName(base, "");
                            ShowBulletin(board, base.substr(0, 8) + ".blt");
                            if (!board.errors.file_ok) {
                              io::Out(board, "");
                              io::Out(board, "BULLETIN [ " + reply.typed + " ] is not available~n");
                            }
                            return false;  // another bulletin, or the way out
                          }};
  io::RunPicker(board, picker);
}

}  // namespace extras
