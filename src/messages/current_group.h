// The call's current message group: its files opened for the board, what
// they are found to hold wrong said on the screen, posting, the caller's
// pointer record, the statistics block and the text made safe to show.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "messages/group_files.h"

namespace core {
struct Board;
}

namespace messages {

// Closes the current group's files and opens name.hdr and name.msg, each
// created empty when missing; a scroll of the group that was cut short is
// finished or undone first (group_scroll.h) when the run is alone on the
// board (core::Board::AloneOnBoard): the one place a line's opening of a group
// recovers it. File errors throw core::BoardError.
void OpenGroupFiles(core::Board& board, std::string_view name);
void CloseGroupFiles(core::Board& board);
// The current group, its files opened when they are closed.
Group& CurrentGroup(core::Board& board);

// The Group operations on the current group; damage they find is said
// ("ERROR:  Damaged MAIN.HDR file - ...", once for each opening).
GroupSpan GetGroupSpan(core::Board& board);
MessageHeader ReadHeader(core::Board& board, std::int32_t& number);
void RewriteHeader(core::Board& board, std::int32_t number,
                   const std::function<void(MessageHeader&)>& change);
std::string ReadTextLine(core::Board& board, int record);
std::int32_t AppendMessage(core::Board& board, const MessageHeader& header,
                           std::span<const std::string> lines);

// The per-user pointer lookup and update: mode 'i' (entering READ), 'p'
// (POINTERS) or 'o' (leaving READ with `last_read`). Returns the number of
// pointer records; in modes 'i' and 'p' `last_read` gets the caller's (a
// LastRead below 0 or above the highest message is damage, and 0).
int VisitPointers(core::Board& board, std::string_view group, char mode, std::int32_t& last_read);

// The message base statistics block (mode 0, 1 or 2).
void ShowGroupStatistics(core::Board& board, int mode, std::string_view group, int participants);
// " (Lowest message)~;" or " (Highest message)~;" or nothing.
void PositionSuffix(core::Board& board, std::int32_t number, const GroupSpan& span);

enum class FormatCheck { kGood, kFileError };
// The version check of a header file (ReadHeaderFormat): an outdated one
// ends the run with "Bad or outdated <NAME> file".
FormatCheck CheckHeaderFormat(core::Board& board, std::string_view file_name);

// Printable text for a caller's or the console's screen: control bytes,
// DEL and "~" (the output writer's code mark) shown as ".". Messages keep
// what was typed; only what is shown is made harmless.
std::string Shown(std::string_view text);

}  // namespace messages
