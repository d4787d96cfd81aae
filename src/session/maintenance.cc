/*
 * Decides whether the board's daily work is due and, if so, runs it in a fixed order with the line
 * off hook. The stored date is compared as text with board.Today(), and it is renewed only after
 * the last step, so a run broken off by an exception is due again at the next start. Failed file
 * operations leave as core::BoardError for the caller to recover from.
 */
#include "session/maintenance.h"

#include <string>

#include "batch/batch_runner.h"
#include "core/board.h"
#include "core/error_context.h"
#include "core/run_control.h"
#include "echo/network_pass.h"
#include "extras/doors.h"
#include "io/output.h"
#include "logs/node_log.h"
#include "messages/group_scroll.h"
#include "modem/modem_control.h"
#include "platform/file_system.h"
#include "store/text_file.h"
#include "text/text.h"
#include "users/user_maintenance.h"

namespace session {

namespace {

constexpr const char* kOptimizeLog = "optimize.log";
constexpr const char* kOptimizeNew = "optimize.new";

void Check(int error) {
  if (error != 0) throw core::BoardError(error);
}

std::filesystem::path PathOf(core::Board& board, std::string_view name) {
  auto path = board.os.files.Resolve(name);
  if (!path) throw core::BoardError(64);  // Bad file name
  return *path;
}

// The first item of the file: the first line up to a comma, leading blanks
// dropped. A file with no line holds no date, so the run is due and the
// file is written afresh (rather than ending every start-up on it).
std::string StoredDate(platform::TextFile& file) {
  std::string line;
  if (!file.ReadLine(line)) return "";
  // Without a comma find gives npos and substr keeps the whole line. "  12-23-2026,later" becomes
  // "12-23-2026".
  const std::string item = line.substr(0, line.find(','));
  const std::size_t start = item.find_first_not_of(' ');
  return start == std::string::npos ? "" : item.substr(start);
}

// The date check: true when the maintenance run is due.
bool RunIsDue(core::Board& board) {
  const bool forced = board.Has("/OP");
  platform::TextFile file = store::OpenTextFile(board, kOptimizeLog, store::OpenMode::kInput);
  // With no file and no /OP, today's date is recorded and nothing runs. With /OP a missing file is
  // passed over, hence the is_open test below.
  if (!forced && !board.errors.file_ok) {
    file.Close();
    WriteOptimizeDate(board);
    return false;
  }
  std::string stored;
  if (file.is_open()) stored = StoredDate(file);
  file.Close();
  return forced || stored != board.Today();
}

}  // namespace

bool MaintenanceLooksDue(core::Board& board) {
  if (board.Has("/OP")) return true;
  if (!board.os.files.Exists(kOptimizeLog)) return false;  // only the date would be written
  platform::TextFile file = store::OpenTextFile(board, kOptimizeLog, store::OpenMode::kInput);
  if (!file.is_open()) return false;
  const std::string stored = StoredDate(file);
  file.Close();
  return stored != board.Today();
}

void OptimizeSystem(core::Board& board, int scroll_limit) {
  // AloneOnBoard must be asked first, because RunIsDue may itself write the date file.
  if (!board.AloneOnBoard() || !RunIsDue(board)) return;

  modem::GoOffHook(board);
  logs::WriteNodeLog(board, "OFF LINE:  Optimizing system");
  batch::TransferTimer timer(board);
  const std::string& tail = board.switches.tail();
  // Only the start of the tail counts: "/RU /OP" is not logged, "/OP /RU" is.
  if (text::Trim(tail).substr(0, 3) != "/RU") {
    logs::WriteNodeLog(board, "Today's start-up switches are:");
    logs::WriteNodeLog(board, tail);
  }
  extras::RunDailyBatch(board);
  users::RebuildUserIndex(board);
  users::SortUserLog(board);
  messages::ScrollGroups(board, scroll_limit);
  echo::DailyNetworkWork(board);
  WriteOptimizeDate(board);
  logs::WriteNodeLog(board, "ON LINE:  Optimization complete");
  timer.Stop();
  io::Out(board, "");
  io::Out(board, "Initializing...");
}

void WriteOptimizeDate(core::Board& board) {
  const std::string line = board.Today() + "\r\n";
  const auto next = PathOf(board, kOptimizeNew);
  platform::RecordFile file;
  Check(file.Open(next, true));
  // A file left by an interrupted write could be longer than the new line and leave its end
  // behind.
  Check(file.Truncate(0));
  Check(file.WriteAt(0, line.data(), line.size()));
  // The data must reach the disk before the rename, or the final name could stand for an
  // incomplete file after a crash.
  Check(file.Sync());
  file.Close();
  Check(platform::ReplaceFile(next, PathOf(board, kOptimizeLog)));
}

void MakeWaitingDirectory(core::Board& board) {
  // Error 64 is announced as expected, so AbsorbError can accept it; any error it does not absorb
  // is thrown.
  core::ErrorContext expected(board, 64);
  const int error = board.os.files.MakeDirectory("waiting");
  if (error != 0 && !core::AbsorbError(board, error)) throw core::BoardError(error);
}

}  // namespace session
