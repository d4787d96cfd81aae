// READ: showing messages one at a time with the hidden ones kept from those
// who may not see them, deleting, replying, capturing, the MARKED searches
// and the THREAD menu that follows reply links.
#pragma once

#include <cstdint>

namespace core {
struct Board;
}

namespace messages {

// Shows the message of `number` (clamped, then left at the message shown);
// with `nonstop` every message from there to the highest. An ESC during the
// text clears `nonstop`.
void ShowMessage(core::Board& board, std::int32_t& number, bool no_skip, bool& nonstop);
void ReadCommand(core::Board& board);

// The commands of READ and MARKED on the current message.
void ReadNext(core::Board& board, std::int32_t& number);
void ReadPrevious(core::Board& board, std::int32_t& number);
void ToggleDeleted(core::Board& board, std::int32_t number);
void ReplyToMessage(core::Board& board, std::int32_t number);
void CaptureMessages(core::Board& board, std::int32_t& number);
void MarkedMenu(core::Board& board, std::int32_t& number);
enum class SearchKind { kMarked = 0, kYours = 1, kFromYou = 2 };
void SearchMessages(core::Board& board, std::int32_t& number, SearchKind kind);
void ThreadMenu(core::Board& board, std::int32_t& number);

}  // namespace messages
