// NODE.LOG: the board's activity log of 80-byte records, its time stamps,
// the optional buffer of NODE_LOG_BUFFER lines, and the SysOp's LOG menu.
#pragma once

#include <string_view>

namespace session { struct Board; }

namespace logs {

inline constexpr int kNodeLogRecordSize = 80;
inline constexpr int kNodeLogMaxRecords = 32767;

// Stores or buffers one line: text, optionally "~" and a code ("ndc", "ndd"
// stamp the line; "f", "fr" are flush requests). Never fails toward the caller.
void WriteNodeLog(session::Board& board, std::string_view line);
// Writes out the buffer; `final` leaves buffering off for the rest of the run.
void FlushNodeLog(session::Board& board, bool final);

void LogMenu(session::Board& board);
void ShowNodeLog(session::Board& board, std::string_view direction);
void DeleteNodeLog(session::Board& board);

}  // namespace logs
