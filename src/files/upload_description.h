// The description an upload is catalogued with: asked under the ruler until
// the caller gives one and confirms it, with the first line of the upload's
// FILE_ID.DIZ (when it is a zip that holds one) offered as the default.
#pragma once

#include <string>
#include <string_view>

namespace core {
struct Board;
}

namespace files {

inline constexpr int kDescriptionLength = 46;

// The first line of a FILE_ID.DIZ that has text, fit for a FILES.LST entry:
// ANSI sequences, control bytes and "~" (a comment mark there, a control
// code on output) taken out, tabs made blanks, CP437 kept, blanks trimmed,
// cut to the description's 46 characters. Empty when no line has text.
std::string DizDescription(std::string_view diz);

// DizDescription of the FILE_ID.DIZ in the uploaded file (a board file
// name); empty when it is no zip or holds none.
std::string UploadedDizDescription(core::Board& board, const std::string& board_file_name);

// Asks "Please describe NAME:" until the answer has text and the caller
// confirms it. With an `offered` default it is shown above the ruler, and
// an empty answer takes it.
std::string AskDescription(core::Board& board, const std::string& file_name, bool private_file,
                           const std::string& offered);

}  // namespace files
