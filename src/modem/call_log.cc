#include "modem/call_log.h"

#include <limits>
#include <string>

#include "core/board.h"
#include "core/run_control.h"
#include "text/text.h"

namespace modem {

namespace {

constexpr int kInputPastEnd = 62;
constexpr std::string_view kCallLog = "call.log";
constexpr std::string_view kNewCallLog = "call.new";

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
  if (count < std::numeric_limits<std::int32_t>::max()) ++count;
  // The new count is written beside the file and renamed over it, so that a
  // run that dies in between leaves the old count, never an empty file that
  // would stop every later start-up. The file itself is held open meanwhile
  // (appending nothing), so that under /SH its lock keeps other nodes out.
  store::OpenedText held = store::OpenText(files, kCallLog, store::OpenMode::kAppend);
  if (held.error != 0) return held.error;
  store::OpenedText next = store::OpenText(files, kNewCallLog, store::OpenMode::kOutput);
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
