#include "io/version_banner.h"

#include <string>

#include "core/board.h"
#include "core/version.h"
#include "io/output.h"
#include "io/status_line.h"
#include "logs/node_log.h"

namespace io {

void ShowVersionBanner(core::Board& board, bool to_caller, bool to_log) {
  platform::Console& console = board.os.console;
  // White on blue, or on black for a monochrome screen or /MO, whatever the
  // screen switch says, so the line is always readable.
  const int background = console.HasColourAdapter() && !board.Has("/MO") ? 1 : 0;
  auto banner_colour = [&] { console.SetColour(7, background); };
  banner_colour();
  ClearStatus(board);
  banner_colour();  // the status line is drawn in the screen's own colours
  const std::string banner = "VEKO " + std::string(core::kVersion);
  if (to_caller) {
    Out(board, "");
    Out(board, banner);
  } else {
    console.NewLine();
    console.Write(banner);
    console.NewLine();
  }
  if (to_log) logs::WriteNodeLog(board, banner);
}

}  // namespace io
