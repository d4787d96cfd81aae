// The transfer protocols of PROTOCOL.INI and the prompt that picks one.
//
// PROTOCOL.INI lines: PROTOCOL_TEXT= (a free line of the list),
// PROTOCOL_NAME= (the display name; numbered in the list), PROTOCOL_CODE=
// (the first 9 characters are handed to FTX.BAT; numbered in selection),
// END_OF_PROTOCOLS=. Protocols have no levels and no passwords.
#pragma once

#include <optional>
#include <string_view>

#include "lists/numbered_list.h"

namespace core {
struct Board;
}

namespace files {

// Which way a file goes: to the caller (the board sends) or from him.
enum class Direction { kDownload, kUpload };

// The protocol list, then the free space of the upload directory's disk for
// an upload or the size of `file_path` for a download.
void ListProtocols(core::Board& board, Direction direction, std::string_view file_path);
// Protocol `number`: its name, and its code for FTX.BAT as the value; or
// nothing after "PROTOCOL [ n ] is not available~n".
std::optional<lists::Listed> SelectProtocol(core::Board& board, int number);
// "Choose your ...LOAD PROTOCOL" and the protocol prompt until a protocol is
// picked; nothing when the caller quits.
std::optional<lists::Listed> ChooseProtocol(core::Board& board, Direction direction,
                                            std::string_view file_path);

}  // namespace files
