#include "modem/call_log.h"

#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "core/board.h"
#include "core/run_control.h"
#include "platform/file_lock.h"
#include "text/text.h"

namespace modem {

namespace {

constexpr int kInputPastEnd = 62;
constexpr std::string_view kCallLog = "call.log";
constexpr std::string_view kNewCallLog = "call.new";  // only ever written under CALL.LCK
constexpr std::string_view kCallLock = "call.lck";

// The first number in the file into `count`; a file with no line to read is
// an error.
void ReadCount(platform::TextFile& file, std::int32_t& count) {
  std::string line;
  while (file.ReadLine(line)) {
    if (text::Trim(line).empty()) continue;
    const long long value = text::RoundToInteger(text::ReadNumber(line));
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()) {
      count = static_cast<std::int32_t>(value);
    }
    return;
  }
  throw core::BoardError(kInputPastEnd);
}

}  // namespace

int ReadCallCount(const store::TextFiles& files, std::int32_t& count) {
  store::OpenedText opened = store::OpenText(files, kCallLog, store::OpenMode::kInput);
  if (opened.error == 0) ReadCount(opened.file, count);
  return opened.error;
}

int CountCall(const store::TextFiles& files, std::int32_t& count) {
  // Under /SH the count is one critical section of all lines: the lock of
  // CALL.LCK, a file that stays (CALL.LOG itself is replaced by a rename,
  // and a lock on it would go with the old file), the count as the file
  // holds it now, one more, the file replaced, the lock given back.
  platform::LockFile lock;
  if (files.shared) {
    const std::optional<std::filesystem::path> path = files.files.Resolve(kCallLock);
    if (!path) return 64;
    if (int error = lock.Open(*path); error != 0) return error;
    const int result =
        platform::RetryRefused(files.clock, files.retry, [&] { return lock.TryExclusive(); });
    if (result == platform::kLockRefused && files.log) {
      files.log("CALL.LOG file locked:  retry aborted");
    }
    if (result != 0) return result;
  }
  // The count as it stands; a file with no number in it is counted on from
  // the count of this run.
  store::TextFiles unlocked = files;  // CALL.LCK keeps the other lines out
  unlocked.shared = false;
  store::OpenedText now = store::OpenText(unlocked, kCallLog, store::OpenMode::kInput);
  if (now.error == 0) {
    try {
      ReadCount(now.file, count);
    } catch (const core::BoardError&) {
    }
  } else if (now.error != 53) {
    return now.error;
  }
  now.file.Close();
  if (count < std::numeric_limits<std::int32_t>::max()) ++count;
  // The new count is written beside the file and renamed over it, so that a
  // run that dies in between leaves the old count, never an empty file that
  // would stop every later start-up.
  store::OpenedText next = store::OpenText(unlocked, kNewCallLog, store::OpenMode::kOutput);
  if (next.error != 0) return next.error;
  if (int error = next.file.WriteLine(text::NumStr(count)); error != 0) {
    next.file.Close();
    files.files.Remove(kNewCallLog);
    throw core::BoardError(error);
  }
  next.file.Close();
  if (int error = files.files.Rename(kNewCallLog, kCallLog); error != 0) {
    files.files.Remove(kNewCallLog);
    throw core::BoardError(error);
  }
  return 0;
}

void CallLogFile(core::Board& board, CallLogMode mode) {
  core::CallState& call = board.call;
  board.errors.file_ok = true;
  const store::TextFiles files = store::TextFilesOf(board);
  if (mode == CallLogMode::kRead) {
    const int error = ReadCallCount(files, call.stored_call_count);
    call.call_number = call.stored_call_count;
    if (error != 0) store::FailedOpen(board, error);
    return;
  }
  if (int error = CountCall(files, call.call_number); error != 0) store::FailedOpen(board, error);
}

}  // namespace modem
