#include "session/log_menu.h"

#include <optional>
#include <string>

#include "core/board.h"
#include "core/error_context.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "logs/node_log.h"
#include "platform/file_system.h"
#include "text/text.h"

namespace session {

using core::Board;

namespace {

constexpr int kSysOpLevel = 999;
// The last record listed counts as five screen lines, so that the menu that
// follows still fits on the screen.
constexpr int kLinesAfterLast = 4;

}  // namespace

void LogMenu(Board& board) {
  using Role = io::Command::Role;
  bool flush = true;  // the file holds everything so far, again after a delete
  const io::Menu menu{"LOG",
                      {
                          {"Backwards", [&](auto&) { ShowNodeLog(board, "b"); }, Role::kDefault},
                          {"Forwards", [&](auto&) { ShowNodeLog(board, "f"); }},
                          {"Delete",
                           [&](auto&) {
                             DeleteNodeLog(board);
                             flush = true;
                           }},
                          {"Quit", {}, Role::kQuit},
                      },
                      2,
                      io::Match::kFirstLetter};
  for (;;) {
    if (flush) logs::FlushNodeLog(board, false);
    flush = false;
    if (io::RunMenu(board, menu).quit()) return;
  }
}

void ShowNodeLog(Board& board, std::string_view direction) {
  platform::RecordFile file;
  const std::optional<std::filesystem::path> path =
      board.os.files.Resolve(board.node_log.file_name);
  if (!path) throw core::BoardError(64);
  if (int error = file.Open(*path, true); error != 0) throw core::BoardError(error);
  const std::int64_t count = file.Length() / logs::kNodeLogRecordSize;

  io::Out(board, "");
  const bool forwards = direction == "f";
  io::PollKey(board, true);
  int line_counter = 0;
  std::string record(logs::kNodeLogRecordSize, ' ');
  for (std::int64_t shown = 1; shown <= count; ++shown) {
    if (io::PollKey(board, false).abort) break;
    const std::int64_t number = forwards ? shown : count - shown + 1;
    if (int error =
            file.ReadAt((number - 1) * logs::kNodeLogRecordSize, record.data(), record.size());
        error != 0) {
      throw core::BoardError(error);
    }
    // The records hold what callers typed (names, places): shown to the
    // SysOp, perhaps on a terminal of his own across the line, as text.
    io::Out(board, io::ControlsMadeVisible(text::RightTrim(record)));
    io::AddOnLast(static_cast<int>(shown), static_cast<int>(count), line_counter, kLinesAfterLast);
    io::MorePrompt(board, line_counter, false);
  }
  file.Close();
  logs::WriteNodeLog(board, "Displayed NODE.LOG");
}

void DeleteNodeLog(Board& board) {
  if (board.call.user.security_level < kSysOpLevel) {
    io::Out(board, "");
    io::Out(board, "Only the SysOp can delete the NODE.LOG~n");
    return;
  }
  if (!io::YesNo(board, "Delete NODE.LOG")) return;
  // A NODE.LOG that is not there is deleted all the same.
  if (int error = board.os.files.Remove(board.node_log.file_name); error != 0 && error != 53) {
    throw core::BoardError(error);
  }
  io::Out(board, "");
  io::Out(board, "NODE.LOG deleted~n");
}

}  // namespace session
