#include "logs/node_log.h"

#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/error_context.h"
#include "core/events.h"
#include "platform/file_system.h"
#include "text/dates.h"
#include "text/text.h"

namespace logs {

using core::Board;

namespace {

constexpr int kBackupNames = 999;
constexpr int kNoBackupName = -1;  // full, and NODE.001 ... NODE.999 all exist

std::string StampedText(Board& board, std::string text, std::string_view code) {
  if (code != "ndc" && code != "ndd") return text;
  const platform::ClockReading now = board.os.clock.Now();
  if (code == "ndc") {
    return text + " on " + text::LongDate(now.date) + " at " + text::ShortTime(now.time);
  }
  return text + " on " + now.date + " at " + now.time;
}

// NODE.nnn in the folder of the log file.
std::string BackupName(std::string_view log_name, int n) {
  const std::size_t folder = log_name.rfind('\\');
  const std::string digits = text::NumStr(n);
  return std::string(log_name.substr(0, folder == std::string_view::npos ? 0 : folder + 1)) +
         "node." + std::string(3 - digits.size(), '0') + digits;
}

// NODE.LOG open for appending records.
class LogFile {
 public:
  explicit LogFile(Board& board) : board_(board) {}

  int Open() {
    std::optional<std::filesystem::path> path = board_.os.files.Resolve(name());
    if (!path) return 64;
    if (int error = file_.Open(*path, true); error != 0) return error;
    count_ = file_.Length() / kNodeLogRecordSize;
    return 0;
  }

  int Append(std::string_view text) {
    if (count_ >= kNodeLogMaxRecords) {
      if (int error = StartNewFile(); error != 0) return error;
    }
    return WriteRecord(text);
  }

 private:
  int WriteRecord(std::string_view text) {
    std::string record(text.substr(0, kNodeLogRecordSize));
    record.resize(kNodeLogRecordSize, ' ');
    if (int error = file_.WriteAt(count_ * kNodeLogRecordSize, record.data(), record.size());
        error != 0) {
      return error;
    }
    ++count_;
    return 0;
  }

  // Puts the full file aside under the first free NODE.nnn and begins again.
  int StartNewFile() {
    platform::FileSystem& files = board_.os.files;
    for (int n = 1; n <= kBackupNames; ++n) {
      const std::string backup = BackupName(name(), n);
      if (files.Exists(backup)) continue;
      file_.Close();
      if (int error = files.Rename(name(), backup); error != 0) {
        Open();
        return error;
      }
      if (int error = Open(); error != 0) return error;
      board_.node_log.full = false;
      const std::string saved = backup.substr(backup.rfind('\\') + 1);
      return WriteRecord("NODE.LOG full - earlier records saved in " + text::Upper(saved));
    }
    board_.node_log.full = true;
    return kNoBackupName;
  }

  const std::string& name() const { return board_.node_log.file_name; }

  Board& board_;
  platform::RecordFile file_;
  std::int64_t count_ = 0;
};

// Stores the lines in order (after any that an earlier write could not
// store): on the printer with /LP, else as the next records of NODE.LOG.
// Never throws; what could not be written is kept for the next time.
void StoreLines(Board& board, std::vector<std::string> lines) {
  core::NodeLogState& state = board.node_log;
  if (board.Has("/LP")) {
    for (const std::string& line : lines) board.os.printer.PrintLine(line);
    return;
  }
  if (!state.unwritten.empty()) {
    lines.insert(lines.begin(), state.unwritten.begin(), state.unwritten.end());
    state.unwritten.clear();
  }
  LogFile file(board);
  int error = file.Open();
  std::size_t stored = 0;
  while (error == 0 && stored < lines.size()) {
    error = file.Append(lines[stored]);
    if (error == 0) ++stored;
  }
  state.unwritten.assign(lines.begin() + static_cast<std::ptrdiff_t>(stored), lines.end());
  state.write_error = error;
  if (error == 0) state.error_shown = false;
}

// Tells the SysOp once that NODE.LOG refuses lines (through the session, as
// an error line). The error line itself is logged too, so it waits with the
// others.
void ShowWriteFailure(Board& board) {
  core::NodeLogState& state = board.node_log;
  if (state.write_error == 0 || state.error_shown || state.flushing) return;
  state.error_shown = true;
  if (state.write_error == kNoBackupName) {
    core::NodeLogRefused(board, "NODE.LOG full - NODE.001 to NODE.999 all in use");
  } else {
    core::NodeLogRefused(board, "NODE.LOG not written - " + core::ErrorText(state.write_error));
  }
}

void Accept(Board& board, const std::string& text, std::string_view code);

// Writes the pending lines and the flush's own status lines (shown through
// the session: the flush begins, and ends with its dots). Nothing is shown
// between taking the buffer and writing it, so no event handler can
// run in between; a line that arrives during the flush all the same waits
// in the deferred list and is stored right after it.
void Flush(Board& board, bool final) {
  core::NodeLogState& state = board.node_log;
  state.flushing = true;
  state.kept_capacity = state.capacity;
  state.capacity = 0;
  try {
    core::NodeLogFlushBegins(board);
  } catch (...) {
    state.capacity = state.kept_capacity;
    state.flushing = false;
    throw;
  }

  std::vector<std::string> lines;
  lines.swap(state.pending);  // the buffer's storage is given back with `lines`
  const int written = static_cast<int>(lines.size());
  lines.push_back("Flushed NODE.LOG buffer");
  lines.push_back(text::NumStr(written) + " line(s) flushed");
  if (!final) lines.push_back("Re-enabled NODE.LOG buffer");
  StoreLines(board, std::move(lines));
  if (!final) state.capacity = state.kept_capacity;
  state.flushing = false;

  std::vector<std::string> deferred;
  deferred.swap(state.deferred);
  for (const std::string& entry : deferred) {
    if (entry.starts_with("~")) {
      if (state.capacity > 0) Accept(board, "", entry.substr(1));  // none after the final flush
    } else {
      Accept(board, entry, "");
    }
  }

  core::NodeLogFlushEnds(board, written);
}

// One finished line (stamp applied) or a flush request.
void Accept(Board& board, const std::string& text, std::string_view code) {
  core::NodeLogState& state = board.node_log;
  const bool flush_request = code.starts_with("f");
  if (state.flushing) {
    state.deferred.push_back(flush_request ? "~" + std::string(code) : text);
    return;
  }
  if (state.capacity <= 0) {
    StoreLines(board, {text});
    return;
  }
  if (flush_request || static_cast<int>(state.pending.size()) >= state.capacity) {
    try {
      Flush(board, code == "f");
    } catch (...) {
      if (!flush_request) state.pending.push_back(text);
      throw;
    }
  }
  if (!flush_request) state.pending.push_back(text);
}

}  // namespace

void WriteNodeLog(Board& board, std::string_view line) {
  if (board.Has("/NO")) return;
  const std::size_t tilde = line.find('~');
  const std::string_view code =
      tilde == std::string_view::npos ? std::string_view() : line.substr(tilde + 1);
  const std::string text = StampedText(board, std::string(line.substr(0, tilde)), code);
  Accept(board, text, code);
  ShowWriteFailure(board);
}

void DebugTrace(Board& board, std::string_view text) {
  if (!board.Has("/DE")) return;
  WriteNodeLog(board, "DEBUG:  " + text::RemoveChar(text, '\n'));
}

void SetNodeLogBuffer(Board& board, int lines) {
  board.node_log.capacity = lines;
  board.node_log.kept_capacity = lines;
}

void FlushNodeLog(Board& board, bool final) {
  if (board.node_log.capacity <= 0 && !board.node_log.flushing) return;
  WriteNodeLog(board, final ? "~f" : "~fr");
}

}  // namespace logs
