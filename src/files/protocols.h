// The transfer protocols of PROTOCOL.INI and the prompt that picks one.
//
// PROTOCOL.INI lines: PROTOCOL_TEXT= (a free line of the list),
// PROTOCOL_NAME= (the display name; numbered in the list), PROTOCOL_CODE=
// (the first 9 characters are handed to FTX.BAT; numbered in selection),
// END_OF_PROTOCOLS=.
#pragma once

#include <string>
#include <string_view>

namespace core { struct Board; }

namespace files {

struct Protocol {
  std::string name;
  std::string code;
};

// Number 0 lists the protocols and then the free upload space (direction
// "up") or the file's size ("down") of `file_path`; n >= 1 selects protocol
// n. On return the number is -1 when one was selected, else 0.
void SelectProtocol(core::Board& board, std::string_view direction, std::string_view file_path,
                    int& number, Protocol& protocol);
// "Choose your ...LOAD PROTOCOL" and the protocol picker; false when the
// caller quits.
bool ChooseProtocol(core::Board& board, std::string_view direction, std::string_view file_path,
                    Protocol& protocol);

}  // namespace files
