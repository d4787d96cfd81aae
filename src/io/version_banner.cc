#include "io/version_banner.h"

#include <string>

#include "core/version.h"
#include "io/output.h"
#include "io/status_line.h"

namespace io {

void ShowVersionBanner(const Terminal& t, bool to_caller, bool to_log) {
  platform::Console& console = t.console;
  // White on blue, or on black for a monochrome screen or /MO, whatever the
  // screen switch says, so the line is always readable.
  const int background = console.HasColourAdapter() && !t.Has("/MO") ? 1 : 0;
  auto banner_colour = [&] { console.SetColour(7, background); };
  banner_colour();
  ClearStatus(t);
  banner_colour();  // the status line is drawn in the screen's own colours
  const std::string banner = "VEKO " + std::string(core::kVersion);
  if (to_caller) {
    Out(t, "");
    Out(t, banner);
  } else {
    console.NewLine();
    console.Write(banner);
    console.NewLine();
  }
  if (to_log) t.Log(banner);
}

}  // namespace io
