// The SysOp's LOG menu: NODE.LOG listed backwards or forwards, and deleted.
#include <optional>
#include <string>

#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "io/text.h"
#include "logs/node_log.h"
#include "platform/file_system.h"
#include "session/board.h"
#include "session/errors.h"

namespace logs {

using session::Board;

namespace {

constexpr int kSysOpLevel = 999;
// The last record listed counts as five screen lines, so that the menu that
// follows still fits on the screen.
constexpr int kLinesAfterLast = 4;

}  // namespace

void LogMenu(Board& board) {
  io::InputState& in = board.input;
  for (;;) {
    FlushNodeLog(board, false);  // the file holds everything so far
    for (;;) {
      io::AskMenu(board, "LOG", "Backwards (CR), Forwards, Delete, Quit (ESC)");
      const char command = in.answer.empty() ? '\0' : in.answer[0];
      if (command == 'q' || in.abort) return;
      if (command == 'd') {
        DeleteNodeLog(board);
        break;
      }
      if (command == 'f') {
        ShowNodeLog(board, "f");
      } else if (command == 'b' || in.answer.empty()) {
        ShowNodeLog(board, "b");
      }
    }
  }
}

void ShowNodeLog(Board& board, std::string_view direction) {
  platform::RecordFile file;
  const std::optional<std::filesystem::path> path = board.os.files.Resolve("node.log");
  if (!path) throw session::BoardError(64);
  if (int error = file.Open(*path, true); error != 0) throw session::BoardError(error);
  const std::int64_t count = file.Length() / kNodeLogRecordSize;

  io::Out(board, "");
  const bool forwards = direction == "f";
  io::PollKey(board, true);
  int line_counter = 0;
  std::string record(kNodeLogRecordSize, ' ');
  for (std::int64_t shown = 1; shown <= count; ++shown) {
    io::PollKey(board, false);
    if (board.input.abort) break;
    const std::int64_t number = forwards ? shown : count - shown + 1;
    if (int error = file.ReadAt((number - 1) * kNodeLogRecordSize, record.data(), record.size());
        error != 0) {
      throw session::BoardError(error);
    }
    io::Out(board, io::RightTrim(record));
    io::AddOnLast(static_cast<int>(shown), static_cast<int>(count), line_counter, kLinesAfterLast);
    io::MorePrompt(board, line_counter, false);
  }
  file.Close();
  WriteNodeLog(board, "Displayed NODE.LOG");
}

void DeleteNodeLog(Board& board) {
  if (board.call.user.security_level < kSysOpLevel) {
    io::Out(board, "");
    io::Out(board, "Only the SysOp can delete the NODE.LOG~n");
    return;
  }
  io::YesNo(board, "Delete NODE.LOG");
  if (board.input.answer != "y") return;
  // A NODE.LOG that is not there is deleted all the same.
  if (int error = board.os.files.Remove("node.log"); error != 0 && error != 53) {
    throw session::BoardError(error);
  }
  io::Out(board, "");
  io::Out(board, "NODE.LOG deleted~n");
}

}  // namespace logs
