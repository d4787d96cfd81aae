// NODE.LOG: the board's activity log of 80-byte records, its time stamps,
// the optional buffer of NODE_LOG_BUFFER lines, and the debug trace of /DE.
// Each line of a board directory has its own: the file NodeLogState names
// (NODE.LOG in the board directory for line 1, in the line's own folder for
// the others), with its NODE.nnn beside it.
//
// NODE.LOG record layout: no header, no line ends; record n (from 1) lies at
// byte (n - 1) * 80 and holds 80 bytes of text, the line left-justified and
// padded with blanks (a longer line is cut). The record count is the length
// divided by 80, rounded down; a new line is written as record count + 1, so
// a partial record at the end of a damaged file is overwritten.
//
// The record counter is a signed 16-bit number: the file holds at most 32,767
// records. When a line arrives for a file that already holds that many, the
// full file is renamed to the first free name of NODE.001 ... NODE.999 (an
// existing file is never overwritten), a new NODE.LOG is begun whose first
// record reads "NODE.LOG full - earlier records saved in NODE.001" (with the
// name used), and the line follows it. If every one of those names is taken,
// the lines wait in memory and the SysOp is told once; the LOG menu's Delete
// (or removing old NODE.nnn files) makes room, and the next line stores them.
//
// Lines NODE.LOG refuses for another reason (disk full, no write access) wait
// in memory the same way, are written ahead of the next line that succeeds,
// and the first failure of a run of them is shown once as an error line.
//
// The writer shows nothing itself: the flush's lines and that error line
// reach the screen through the session hooks (io/node_log_screens.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/node_log_state.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/printer.h"

namespace core {
struct Board;
class SessionHooks;
}  // namespace core

namespace logs {

inline constexpr int kNodeLogRecordSize = 80;
inline constexpr int kNodeLogMaxRecords = 32767;

// What the writer works with: the board's files, the clock of its stamps,
// the printer of /LP, the session that shows the flush and a refusal (none:
// nothing is shown), the switches that steer it, and its own state.
struct NodeLogContext {
  const platform::FileSystem& files;
  platform::Clock& clock;
  platform::Printer& printer;
  core::SessionHooks* screens = nullptr;
  core::NodeLogState& state;
  bool silent = false;      // /NO: nothing is stored, buffered or flushed
  bool to_printer = false;  // /LP: every line is printed instead
  bool debug = false;       // /DE: the debug trace is on
  bool shared = false;      // /SH: other lines append too (each store under the lock)
};

class NodeLogWriter {
 public:
  explicit NodeLogWriter(const NodeLogContext& context) : c_(context) {}

  // Stores or buffers one line: text, optionally "~" and a code ("ndc",
  // "ndd" stamp the line; "f", "fr" are flush requests). Never fails toward
  // the caller. A line handed in while a flush is writing waits and is
  // stored right after it.
  void Write(std::string_view line);
  // /DE only: "DEBUG:  " + text (its line feeds dropped) as a line.
  void Debug(std::string_view text);
  // Buffers up to `lines` lines from now on (NODE_LOG_BUFFER); 0 writes each
  // at once.
  void SetBuffer(int lines);
  // Writes out the buffer; `final` leaves buffering off for the rest of the run.
  void Flush(bool final);

 private:
  std::string Stamped(std::string text, std::string_view code);
  void Accept(const std::string& text, std::string_view code);
  void FlushBuffer(bool final);
  void StoreLines(std::vector<std::string> lines);
  int AppendLines(const std::vector<std::string>& lines, std::size_t& stored);
  int StartNewFile(const std::filesystem::path& path, const std::vector<std::string>& lines,
                   std::size_t& stored);
  void ShowWriteFailure();

  NodeLogContext c_;
};

// The board's writer over its state. The functions below forward to it for
// the hundred callers that hand in the board.
NodeLogWriter NodeLogOf(core::Board& board);
void WriteNodeLog(core::Board& board, std::string_view line);
void DebugTrace(core::Board& board, std::string_view text);
void SetNodeLogBuffer(core::Board& board, int lines);
void FlushNodeLog(core::Board& board, bool final);

}  // namespace logs
