#include "logs/node_log.h"

#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/error_context.h"
#include "core/session_hooks.h"
#include "platform/file_system.h"
#include "text/dates.h"
#include "text/text.h"

namespace logs {

namespace {

constexpr int kBackupNames = 999;
constexpr int kNoBackupName = -1;  // full, and NODE.001 ... NODE.999 all exist

std::string BackupName(int n) {
  std::string digits = text::NumStr(n);
  return "node." + std::string(3 - digits.size(), '0') + digits;
}

// NODE.LOG open for appending records.
class LogFile {
 public:
  LogFile(const platform::FileSystem& files, core::NodeLogState& state)
      : files_(files), state_(state) {}

  int Open() {
    std::optional<std::filesystem::path> path = files_.Resolve("node.log");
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
    for (int n = 1; n <= kBackupNames; ++n) {
      const std::string backup = BackupName(n);
      if (files_.Exists(backup)) continue;
      file_.Close();
      if (int error = files_.Rename("node.log", backup); error != 0) {
        Open();
        return error;
      }
      if (int error = Open(); error != 0) return error;
      state_.full = false;
      return WriteRecord("NODE.LOG full - earlier records saved in " + text::Upper(backup));
    }
    state_.full = true;
    return kNoBackupName;
  }

  const platform::FileSystem& files_;
  core::NodeLogState& state_;
  platform::RecordFile file_;
  std::int64_t count_ = 0;
};

}  // namespace

std::string NodeLogWriter::Stamped(std::string text, std::string_view code) {
  if (code != "ndc" && code != "ndd") return text;
  const platform::ClockReading now = c_.clock.Now();
  if (code == "ndc") {
    return text + " on " + text::LongDate(now.date) + " at " + text::ShortTime(now.time);
  }
  return text + " on " + now.date + " at " + now.time;
}

// Stores the lines in order (after any that an earlier write could not
// store): on the printer with /LP, else as the next records of NODE.LOG.
// Never throws; what could not be written is kept for the next time.
void NodeLogWriter::StoreLines(std::vector<std::string> lines) {
  core::NodeLogState& state = c_.state;
  if (c_.to_printer) {
    for (const std::string& line : lines) c_.printer.PrintLine(line);
    return;
  }
  if (!state.unwritten.empty()) {
    lines.insert(lines.begin(), state.unwritten.begin(), state.unwritten.end());
    state.unwritten.clear();
  }
  LogFile file(c_.files, state);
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
void NodeLogWriter::ShowWriteFailure() {
  core::NodeLogState& state = c_.state;
  if (state.write_error == 0 || state.error_shown || state.flushing) return;
  state.error_shown = true;
  if (c_.screens == nullptr) return;
  if (state.write_error == kNoBackupName) {
    c_.screens->NodeLogRefused("NODE.LOG full - NODE.001 to NODE.999 all in use");
  } else {
    c_.screens->NodeLogRefused("NODE.LOG not written - " + core::ErrorText(state.write_error));
  }
}

// Writes the pending lines and the flush's own status lines (shown through
// the session: the flush begins, and ends with its dots). Nothing is shown
// between taking the buffer and writing it, so no event handler can
// run in between; a line that arrives during the flush all the same waits
// in the deferred list and is stored right after it.
void NodeLogWriter::FlushBuffer(bool final) {
  core::NodeLogState& state = c_.state;
  state.flushing = true;
  state.kept_capacity = state.capacity;
  state.capacity = 0;
  try {
    if (c_.screens != nullptr) c_.screens->NodeLogFlushBegins();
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
  StoreLines(std::move(lines));
  if (!final) state.capacity = state.kept_capacity;
  state.flushing = false;

  std::vector<std::string> deferred;
  deferred.swap(state.deferred);
  for (const std::string& entry : deferred) {
    if (entry.starts_with("~")) {
      if (state.capacity > 0) Accept("", entry.substr(1));  // none after the final flush
    } else {
      Accept(entry, "");
    }
  }

  if (c_.screens != nullptr) c_.screens->NodeLogFlushEnds(written);
}

// One finished line (stamp applied) or a flush request.
void NodeLogWriter::Accept(const std::string& text, std::string_view code) {
  core::NodeLogState& state = c_.state;
  const bool flush_request = code.starts_with("f");
  if (state.flushing) {
    state.deferred.push_back(flush_request ? "~" + std::string(code) : text);
    return;
  }
  if (state.capacity <= 0) {
    StoreLines({text});
    return;
  }
  if (flush_request || static_cast<int>(state.pending.size()) >= state.capacity) {
    try {
      FlushBuffer(code == "f");
    } catch (...) {
      if (!flush_request) state.pending.push_back(text);
      throw;
    }
  }
  if (!flush_request) state.pending.push_back(text);
}

void NodeLogWriter::Write(std::string_view line) {
  if (c_.silent) return;
  const std::size_t tilde = line.find('~');
  const std::string_view code =
      tilde == std::string_view::npos ? std::string_view() : line.substr(tilde + 1);
  const std::string text = Stamped(std::string(line.substr(0, tilde)), code);
  Accept(text, code);
  ShowWriteFailure();
}

void NodeLogWriter::Debug(std::string_view text) {
  if (!c_.debug) return;
  Write("DEBUG:  " + text::RemoveChar(text, '\n'));
}

void NodeLogWriter::SetBuffer(int lines) {
  c_.state.capacity = lines;
  c_.state.kept_capacity = lines;
}

void NodeLogWriter::Flush(bool final) {
  if (c_.state.capacity <= 0 && !c_.state.flushing) return;
  Write(final ? "~f" : "~fr");
}

NodeLogWriter NodeLogOf(core::Board& board) {
  return NodeLogWriter(NodeLogContext{board.os.files, board.os.clock, board.os.printer,
                                      board.hooks, board.node_log, board.Has("/NO"),
                                      board.Has("/LP"), board.Has("/DE")});
}

void WriteNodeLog(core::Board& board, std::string_view line) { NodeLogOf(board).Write(line); }

void DebugTrace(core::Board& board, std::string_view text) { NodeLogOf(board).Debug(text); }

void SetNodeLogBuffer(core::Board& board, int lines) { NodeLogOf(board).SetBuffer(lines); }

void FlushNodeLog(core::Board& board, bool final) { NodeLogOf(board).Flush(final); }

}  // namespace logs
