#include "files/files_menu.h"

// The file library joins the board in its own steps; until then the FILES
// choice of the MAIN menu returns at once.
namespace files {

void FilesMenu(core::Board&) {}

}  // namespace files
