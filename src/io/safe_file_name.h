// Makes a text usable as a DOS file or directory name, in place.
#pragma once

#include <string>
#include <string_view>

namespace io {

// mode "\\": a directory path; ".": a name with extension; "": a plain base name.
void SafeFileName(std::string& text, std::string_view mode);

}  // namespace io
