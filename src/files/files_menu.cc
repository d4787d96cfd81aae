#include "files/files_menu.h"

#include "core/board.h"
#include "files/areas.h"
#include "files/listings.h"
#include "files/transfers.h"
#include "io/display_file.h"
#include "io/menu.h"

namespace files {

namespace {

// The area selected becomes the current one; without one it stays.
void TakeArea(core::LibraryState& library, const std::optional<lists::Listed>& area) {
  if (!area) return;
  library.area_name = area->name;
  library.area_path = area->value;
}

}  // namespace

void FilesMenu(core::Board& board) {
  const core::Settings& s = board.settings;
  core::LibraryState& library = board.library;
  const int start_level = s.new_user_security;
  if (!library.menu_entered) {
    library.menu_entered = true;
    io::ShowDisplayFile(board, board.call.last_on, "files.blt", true, 5);
    TakeArea(library, SelectArea(board, 1, start_level, Selecting::kQuietLogged));
  }
  using Role = io::Command::Role;
  const io::Menu menu{
      "FILES",
      {
          {"List", [&](auto&) { ListFiles(board, library.area_name, library.area_path); },
           Role::kDefault},
          {"Areas",
           [&](auto&) { TakeArea(library, AreasMenu(board, 0, start_level, library.area_name)); }},
          io::Command::Number("#",
                              [&](const io::Reply& reply) {
                                TakeArea(library, AreasMenu(board, reply.value, start_level,
                                                            library.area_name));
                              }),
          {"Upload",
           [&](auto&) {
             // Without an upload directory of its own the board takes
             // uploads into the current area.
             const std::string& directory =
                 s.upload_path.empty() ? library.area_path : s.upload_path;
             Upload(board, s.security_to_upload, directory, s.download_upload_ratio,
                    board.call.user.first_name, board.call.user.last_name);
           }},
          {"Download",
           [&](auto&) {
             Download(board, s.security_to_download, library.area_name, library.area_path,
                      s.download_upload_ratio);
           }},
          {"New",
           [&](auto&) { NewFiles(board, start_level, library.area_name, library.area_path); }},
          {"Find",
           [&](auto&) { FindFiles(board, start_level, library.area_name, library.area_path); }},
          {"Statistics", [&](auto&) { FileStatistics(board, true, s.download_upload_ratio); }},
          {"Quit", {}, Role::kQuit},
      },
      4,
      io::Match::kWhole};
  while (!io::RunMenu(board, menu).quit()) {
  }
}

}  // namespace files
