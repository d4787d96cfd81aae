#include "io/status_line.h"

#include <string>

namespace io {

namespace {

void DrawStatus(const Terminal& t, std::string_view text, bool with_text) {
  platform::Console& console = t.console;
  const core::Colours& colours = t.screen.colours;
  const int row = console.Row(), column = console.Column();
  console.MoveCursor(platform::kStatusRow, 1);
  console.SetColour(colours.normal, colours.background);
  console.Write(std::string(platform::kScreenColumns, ' '));
  if (with_text) {
    std::string shown(text.substr(0, 78));
    console.MoveCursor(platform::kStatusRow, (78 - static_cast<int>(shown.size())) / 2 + 1);
    console.SetColour(colours.background, colours.normal);
    console.Write(" " + shown + " ");
  }
  console.SetColour(colours.normal, colours.background);
  console.MoveCursor(row, column);
}

}  // namespace

void ShowStatus(const Terminal& t, std::string_view text) {
  if (t.events.state.status_busy) return;
  t.events.state.status_busy = true;
  t.events.state.status_text = std::string(text);
  DrawStatus(t, text, true);
  t.events.state.status_busy = false;
}

void ClearStatus(const Terminal& t) {
  if (t.events.state.status_busy) return;
  t.events.state.status_busy = true;
  t.events.state.status_text.clear();
  DrawStatus(t, "", false);
  t.events.state.status_busy = false;
}

void RedrawStatus(const Terminal& t) {
  if (t.events.state.status_text.empty()) return;
  DrawStatus(t, t.events.state.status_text, true);
}

}  // namespace io
