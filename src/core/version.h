// The board's version, as its screens, the drop files and --version give it.
#pragma once

#include <string_view>

namespace core {

inline constexpr std::string_view kVersion = "Version 2.47.C";

}  // namespace core
