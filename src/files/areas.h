// The file areas of FILES.INI: numbered for the caller on line as each scan
// reads them, listed, selected (password and directory checked), the AREAS
// menu, and the walk over every admitted area that the searches make.
//
// FILES.INI lines: FILES_SECURITY= (the level in force), FILES_PASSWORD= (the
// password in force), FILES_TEXT= (a free line of the list), FILES_AREA= (the
// area's name; numbered in the list), FILES_PATH= (its directory; numbered in
// selection), END_OF_FILES=. Every scan starts with the start level, no
// password and no name.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace core { struct Board; }

namespace files {

// Number 0 lists the areas; n >= 1 tries to make area n current (name and
// path in/out). On return the number is -1 when an area was selected, else
// 0. Quiet: nothing is shown and a protected area is skipped (the next
// admitted one is taken instead); with `log_current` the selection is logged.
void SelectArea(core::Board& board, int& number, int start_level, std::string& name,
                std::string& path, bool quiet, bool log_current);

// The AREAS menu: the list (0) or area `number` first, then "Enter area
// number" until an area is selected or the caller quits.
void AreasMenu(core::Board& board, int number, int start_level, std::string& name,
               std::string& path);

// Steps area numbers from 1 upwards through quiet selections on copies of
// the current area (so the current area never changes) and calls `visit`
// for each area selected. A protected area skipped brings the next one
// twice, and FILES.INI may name one area twice: callers skip what they have
// seen. Ends when no area is left or `visit` returns false.
struct AreaSeen {
  std::string name, path;
  auto operator<=>(const AreaSeen&) const = default;
};
void WalkAreas(core::Board& board, int start_level,
               const std::function<bool(const AreaSeen& area)>& visit);

}  // namespace files
