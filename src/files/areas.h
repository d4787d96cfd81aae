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
#include <optional>
#include <string>
#include <string_view>

#include "lists/numbered_list.h"

namespace core {
struct Board;
}

namespace files {

// The area list, with "Current AREA is GAMES" above it when `current` names
// the area in use.
void ListAreas(core::Board& board, int start_level, std::string_view current);

// How a selection speaks: the caller sees it ("AREA changed to GAMES", the
// password asked); quiet, a protected area is passed over for the next
// admitted one and nothing is shown; quiet and logged, NODE.LOG gets
// "Current AREA is GAMES" as well.
enum class Selecting { kShown, kQuiet, kQuietLogged };

// Area `number` (from 1): its name, and as its value the directory made
// safe, upper-cased and ending in "\"; nothing when there is none, the
// caller aborted or gave a wrong password, or the directory is missing.
std::optional<lists::Listed> SelectArea(core::Board& board, int number, int start_level,
                                        Selecting selecting);

// The AREAS menu: the list (0) or area `number` first, then "Enter area
// number" until an area is selected (returned) or the caller quits.
// `current` is the area in use, named above the list.
std::optional<lists::Listed> AreasMenu(core::Board& board, int number, int start_level,
                                       std::string_view current);

// Steps area numbers from 1 upwards through quiet selections (the current
// area never changes) and calls `visit` for each area selected. A protected
// area skipped brings the next one twice, and FILES.INI may name one area
// twice: callers skip what they have seen. Ends when no area is left or
// `visit` returns false.
struct AreaSeen {
  std::string name, path;
  auto operator<=>(const AreaSeen&) const = default;
};
void WalkAreas(core::Board& board, int start_level,
               const std::function<bool(const AreaSeen& area)>& visit);

}  // namespace files
