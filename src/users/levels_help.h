// The help screens of the access levels ("a") and the security levels ("s")
// that the users editor and the mass maintenance show beside their level
// prompts; any other kind shows nothing.
#pragma once

#include <string_view>

namespace core {
struct Board;
}

namespace users {

void ShowLevelsHelp(core::Board& board, std::string_view kind);

}  // namespace users
