#include "logs/node_log.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/error_context.h"
#include "core/session_hooks.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "text/dates.h"
#include "text/text.h"

namespace logs {

namespace {

constexpr int kBackupNames = 999;
constexpr int kNoBackupName = -1;  // full, and NODE.001 ... NODE.999 all exist

// NODE.nnn in the folder of the log file.
std::string BackupName(std::string_view log_name, int n) {
  const std::size_t folder = log_name.rfind('\\');
  const std::string digits = text::NumStr(n);
  return std::string(log_name.substr(0, folder == std::string_view::npos ? 0 : folder + 1)) +
         "node." + std::string(3 - digits.size(), '0') + digits;
}

std::string Record(std::string_view text) {
  std::string record(text.substr(0, kNodeLogRecordSize));
  record.resize(kNodeLogRecordSize, ' ');
  return record;
}

// The records of lines[from, from + n) in one buffer.
std::string Records(const std::vector<std::string>& lines, std::size_t from, std::size_t n) {
  std::string records;
  records.reserve(n * kNodeLogRecordSize);
  for (std::size_t i = from; i < from + n; ++i) records += Record(lines[i]);
  return records;
}

// How often one store may find its file renamed away or deleted by another
// line before it gives up (each time a new file has taken the name).
constexpr int kReopenLimit = 100;

}  // namespace

// Appends lines[stored ...] as the next records, `stored` counting those
// written. Under /SH each pass is one critical section: the lock of the
// file's end, then the length read as it is now, the records written there,
// the lock given back; a file that lost its name meanwhile (another line
// set it aside when it was full, or the SysOp deleted it) is left for the
// one that has the name now. 0 or the error that stopped it.
int NodeLogWriter::AppendLines(const std::vector<std::string>& lines, std::size_t& stored) {
  const std::optional<std::filesystem::path> path = c_.files.Resolve(c_.state.file_name);
  if (!path) return 64;
  for (int reopened = 0; stored < lines.size();) {
    platform::RecordFile file;
    if (int error = file.Open(*path, true); error != 0) return error;
    platform::FileLock lock;
    std::int64_t length = 0;
    if (c_.shared) {
      const int error = platform::RetryRefused(c_.clock, platform::LockRetry{},
                                               [&] { return file.TryLockAppend(lock, &length); });
      if (error != 0) return error;
      if (!file.StillNamed(*path)) {
        if (++reopened > kReopenLimit) return platform::kLockRefused;
        continue;
      }
    } else {
      length = file.Length();
    }
    const std::int64_t count = length / kNodeLogRecordSize;
    if (count >= kNodeLogMaxRecords) {
      if (int error = StartNewFile(*path, lines, stored); error != 0) return error;
      continue;
    }
    const std::size_t room = static_cast<std::size_t>(kNodeLogMaxRecords - count);
    const std::size_t n = std::min(lines.size() - stored, room);
    const std::string records = Records(lines, stored, n);
    const int error = file.WriteAt(count * kNodeLogRecordSize, records.data(), records.size());
    if (error != 0) {
      // The whole records that did go in count as written (still under the
      // lock); a part of one is overwritten by the next line.
      const std::int64_t in = std::clamp<std::int64_t>(file.Length() / kNodeLogRecordSize - count,
                                                       0, static_cast<std::int64_t>(n));
      stored += static_cast<std::size_t>(in);
      return error;
    }
    stored += n;
  }
  return 0;
}

// The file at `path` is full (and, under /SH, locked by this line, so no
// other line writes it meanwhile). It keeps its records under the first free
// NODE.nnn, taken as a second name so that two lines never take one name
// and NODE.LOG never goes missing; a new file beside, beginning with the
// line that says where they went and going on with the lines, then takes
// the name NODE.LOG in one rename.
int NodeLogWriter::StartNewFile(const std::filesystem::path& path,
                                const std::vector<std::string>& lines, std::size_t& stored) {
  std::string backup;
  for (int n = 1; n <= kBackupNames && backup.empty(); ++n) {
    const std::string name = BackupName(c_.state.file_name, n);
    const std::optional<std::filesystem::path> host = c_.files.Resolve(name);
    if (!host) return 64;
    int error = platform::LinkFile(path, *host);
    if (error == 58) continue;  // taken
    if (error != 0) {
      // A file system without links: renamed instead, as a single line may.
      if (c_.files.Exists(name)) continue;
      error = platform::ReplaceFile(path, *host);
    }
    if (error != 0) return error;
    backup = name;
  }
  if (backup.empty()) {
    c_.state.full = true;
    return kNoBackupName;
  }
  const std::string stem = c_.state.file_name.substr(0, c_.state.file_name.rfind('.'));
  const std::optional<std::filesystem::path> next = c_.files.Resolve(stem + ".new");
  if (!next) return 64;
  const std::size_t room = static_cast<std::size_t>(kNodeLogMaxRecords - 1);
  const std::size_t n = std::min(lines.size() - stored, room);
  const std::string records = Record("NODE.LOG full - earlier records saved in " +
                                     text::Upper(backup.substr(backup.rfind('\\') + 1))) +
                              Records(lines, stored, n);
  platform::RecordFile file;
  int error = file.Open(*next, true);
  if (error == 0) error = file.Truncate(0);
  if (error == 0) error = file.WriteAt(0, records.data(), records.size());
  file.Close();
  if (error == 0) error = platform::ReplaceFile(*next, path);
  if (error != 0) return error;
  c_.state.full = false;
  stored += n;
  return 0;
}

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
  std::size_t stored = 0;
  const int error = AppendLines(lines, stored);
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
  return NodeLogWriter(NodeLogContext{board.os.files, board.os.clock, board.os.printer, board.hooks,
                                      board.node_log, board.Has("/NO"), board.Has("/LP"),
                                      board.Has("/DE"), board.Has("/SH")});
}

void WriteNodeLog(core::Board& board, std::string_view line) { NodeLogOf(board).Write(line); }

void DebugTrace(core::Board& board, std::string_view text) { NodeLogOf(board).Debug(text); }

void SetNodeLogBuffer(core::Board& board, int lines) { NodeLogOf(board).SetBuffer(lines); }

void FlushNodeLog(core::Board& board, bool final) { NodeLogOf(board).Flush(final); }

}  // namespace logs
