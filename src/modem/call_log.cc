#include "modem/call_log.h"

#include <cstdint>
#include <limits>
#include <string>

#include "core/board.h"
#include "core/error_context.h"
#include "store/text_file.h"
#include "text/text.h"

namespace modem {

namespace {

constexpr int kInputPastEnd = 62;
constexpr std::string_view kNewCallLog = "call.new";

// The first number in the file into the stored count; a file with no line
// to read is an error. A number too large for 32 bits overflows, and like
// every overflow that read is skipped: the stored count stays as it was.
void ReadCount(platform::TextFile& file, std::int32_t& stored) {
  std::string line;
  while (file.ReadLine(line)) {
    if (text::Trim(line).empty()) continue;
    const long long value = text::RoundToInteger(text::ReadNumber(line));
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()) {
      stored = static_cast<std::int32_t>(value);
    }
    return;
  }
  throw core::BoardError(kInputPastEnd);
}

}  // namespace

void CallLogFile(core::Board& board, char mode) {
  core::CallState& call = board.call;
  if (mode == 'i') {
    platform::TextFile file = store::OpenTextFile(board, "call.log", mode);
    if (board.errors.file_ok && file.is_open()) ReadCount(file, call.stored_call_count);
    call.call_number = call.stored_call_count;
    return;
  }
  // The count stops at the largest 32-bit number rather than turn negative.
  if (call.call_number < std::numeric_limits<std::int32_t>::max()) ++call.call_number;
  // The new count is written beside the file and renamed over it, so that a
  // run that dies in between leaves the old count, never an empty file that
  // would stop every later start-up. The file itself is held open meanwhile
  // (appending nothing), so that under /SH its lock keeps other nodes out.
  platform::TextFile held = store::OpenTextFile(board, "call.log", 'a');
  if (!board.errors.file_ok || !held.is_open()) return;
  platform::TextFile file = store::OpenTextFile(board, kNewCallLog, mode);
  if (!board.errors.file_ok || !file.is_open()) return;
  if (int error = file.WriteLine(text::NumStr(call.call_number)); error != 0) {
    file.Close();
    board.os.files.Remove(kNewCallLog);
    throw core::BoardError(error);
  }
  file.Close();
  if (int error = board.os.files.Rename(kNewCallLog, "call.log"); error != 0) {
    board.os.files.Remove(kNewCallLog);
    throw core::BoardError(error);
  }
}

}  // namespace modem
