#include "files/areas.h"

#include "core/board.h"
#include "files/transfer_marker.h"
#include "io/error_line.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/safe_file_name.h"
#include "logs/node_log.h"
#include "text/text.h"

namespace files {

namespace {

constexpr std::size_t kPathKept = 53;

lists::NumberedList AreaList(core::Board& board, int start_level) {
  lists::NumberedList list;
  list.keys = {"files", "END_OF_FILES=", "FILES_SECURITY=", "FILES_PASSWORD=", "FILES_AREA="};
  list.text_key = "FILES_TEXT=";
  list.value_key = "FILES_PATH=";
  list.noun = "AREA";
  list.listed_as = "AREA";
  list.none_text = "No AREAS available~n";
  list.start_level = start_level;
  list.counted_lines = 1;
  list.password_failures = &board.library.area_password_failures;
  return list;
}

// The area's directory as FILES_PATH= names it, made a safe directory path;
// nothing when it is missing (reported and logged). The probe leaves the
// marker there, which goes again at once.
std::optional<std::string> AreaDirectory(core::Board& board, std::string_view value) {
  std::string path = text::Upper(value.substr(0, kPathKept));
  io::SafeFileName(path, "\\");
  if (!LayMarker(board.os.files, path)) {
    io::ShowErrorLine(board, "Bad FILES_PATH in VEKO.INI or FILES.INI", true);
    logs::WriteNodeLog(board, "(FILES_PATH=" + path + ")");
    return std::nullopt;
  }
  ClearMarker(board.os.files, path);
  return path;
}

}  // namespace

void ListAreas(core::Board& board, int start_level, std::string_view current) {
  if (!current.empty()) {
    io::Out(board, "");
    io::Out(board, "Current AREA is " + text::Upper(current));
  }
  lists::ShowList(board, AreaList(board, start_level));
}

std::optional<lists::Listed> SelectArea(core::Board& board, int number, int start_level,
                                        Selecting selecting) {
  const lists::NumberedList list = AreaList(board, start_level);
  const bool shown = selecting == Selecting::kShown;
  std::optional<lists::Listed> area = lists::Pick(
      board, list, number, shown ? lists::Protected::kAsk : lists::Protected::kPassOver);
  if (area) {
    const std::optional<std::string> path = AreaDirectory(board, area->value);
    if (path) {
      area->value = *path;
    } else {
      area.reset();
    }
  }
  if (!area) {
    if (shown) lists::SayNotAvailable(board, list, number);
    return std::nullopt;
  }
  if (selecting == Selecting::kQuietLogged) {
    logs::WriteNodeLog(board, "Current AREA is " + text::Upper(area->name));
  }
  if (shown) lists::SayChanged(board, list, area->name);
  return area;
}

std::optional<lists::Listed> AreasMenu(core::Board& board, int number, int start_level,
                                       std::string_view current) {
  std::optional<lists::Listed> selected;
  if (number == 0) {
    ListAreas(board, start_level, current);
  } else {
    selected = SelectArea(board, number, start_level, Selecting::kShown);
    if (selected) return selected;
  }
  io::Picker picker;
  picker.title = "AREAS";
  picker.request = "Enter area number";
  picker.max_length = 4;
  picker.list = [&] { ListAreas(board, start_level, current); };
  picker.take = [&](const io::Reply& reply) {
    if (reply.value <= 0) return false;
    selected = SelectArea(board, reply.value, start_level, Selecting::kShown);
    return selected.has_value();
  };
  io::RunPicker(board, picker);
  return selected;
}

void WalkAreas(core::Board& board, int start_level,
               const std::function<bool(const AreaSeen& area)>& visit) {
  for (int number = 1;; ++number) {
    const std::optional<lists::Listed> area =
        SelectArea(board, number, start_level, Selecting::kQuiet);
    if (!area || !visit(AreaSeen{area->name, area->value})) return;
  }
}

}  // namespace files
