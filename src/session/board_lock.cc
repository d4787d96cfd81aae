#include "session/board_lock.h"

#include <filesystem>
#include <functional>
#include <optional>

#include "core/events.h"
#include "core/run_control.h"
#include "io/output.h"
#include "messages/group_scroll.h"
#include "modem/modem_control.h"
#include "session/maintenance.h"
#include "users/user_db_recovery.h"

namespace session {

namespace {

constexpr int kPollMs = 200;  // between two tries of a refused board lock

platform::BoardLock& OpenedLock(core::Board& board) {
  platform::BoardLock& lock = board.sharing.board_lock;
  if (lock.is_open()) return lock;
  const std::optional<std::filesystem::path> path = board.os.files.Resolve(core::kBoardLockFile);
  if (!path) throw core::BoardError(64);
  if (int error = lock.Open(*path); error != 0) throw core::BoardError(error);
  return lock;
}

// 0 or a refusal; any other error is the board's.
int Checked(int result) {
  if (result != 0 && result != platform::kLockRefused) throw core::BoardError(result);
  return result;
}

// What a maintenance cut short left, finished or undone: only ever with the
// lock held exclusively, so that no other line's maintenance is at work.
void Repair(core::Board& board) {
  users::RecoverUserDatabase(board);
  messages::RecoverGroups(board);
}

// Exclusively, with the repair made; false when another line holds the lock.
bool TryAlone(core::Board& board) {
  if (Checked(OpenedLock(board).TryExclusive()) != 0) return false;
  Repair(board);
  return true;
}

// Tries `take` until it is true, pausing between tries with the console keys
// serviced; false when `seconds` (monotonic; below 0: no limit) passed.
bool WaitFor(core::Board& board, const std::function<bool()>& take, double seconds) {
  const double until = board.os.clock.Monotonic() + seconds;
  for (;;) {
    if (take()) return true;
    if (seconds >= 0 && board.os.clock.Monotonic() >= until) return false;
    core::ServiceEvents(board);
    board.os.clock.Sleep(kPollMs);
  }
}

// Held, waiting out another line's maintenance: exclusively (the repair
// made) from an idle board, else shared.
void Hold(core::Board& board) {
  platform::BoardLock& lock = OpenedLock(board);
  WaitFor(
      board, [&] { return TryAlone(board) || Checked(lock.TryShared()) == 0; }, -1);
}

}  // namespace

void EnterBoard(core::Board& board) {
  board.sharing.maintenance_postponed = false;
  if (!board.SharesBoard() || TryAlone(board)) return;
  // Another line is on (or deciding at its own start-up). A maintenance that
  // is not due waits for nobody; the real decision is made only under the
  // lock.
  if (!MaintenanceLooksDue(board)) {
    Hold(board);
    return;
  }
  // veko --maintenance does not wait: the SysOp is told at once.
  const bool command = board.sharing.maintenance_command;
  if (!command) {
    modem::GoOffHook(board);  // callers get a busy line, not one that waits
    io::Out(board, "");
    io::Out(board, "Daily maintenance due: waiting for the other lines to end their calls~n");
  }
  if (WaitFor(
          board, [&] { return TryAlone(board); }, command ? 0 : kWaitForIdleBoard))
    return;
  io::Out(board, "");
  io::Out(board, "Daily maintenance postponed: other lines still in a call~n");
  board.sharing.maintenance_postponed = true;
  Hold(board);
}

void ShareBoard(core::Board& board) {
  platform::BoardLock& lock = board.sharing.board_lock;
  if (lock.exclusive()) Checked(lock.TryShared());  // never refused: it only gives up
}

void LetBoardGo(core::Board& board) { board.sharing.board_lock.Release(); }

bool HoldBoardForCall(core::Board& board) {
  if (!board.SharesBoard() || board.sharing.board_lock.held()) return false;
  Hold(board);
  ShareBoard(board);
  return true;
}

}  // namespace session
