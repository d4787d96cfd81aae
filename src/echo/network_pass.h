// When the network work runs, never with a caller waiting on it: a pass
// (the inbound tossed, then the network groups scanned) while the board
// waits at READY (at once, so what the last caller wrote leaves, then every
// few seconds), in the daily maintenance, and when the SysOp asks for one
// (veko --network). A pass holds the board-wide lock shared, so the daily
// run never works beside it, and NETWORK.LCK exclusively, so two lines never
// toss the same packet; when either is taken it waits for the next time.
#pragma once

#include <string>

#include "echo/scan.h"
#include "echo/toss.h"

namespace core {
struct Board;
}

namespace echo {

// The lock file of the network passes (the board-wide one, which a pass
// holds shared, is core::kBoardLockFile).
inline constexpr char kNetworkLockFile[] = "network.lck";
// Seconds between two passes at READY.
inline constexpr double kIdlePassSeconds = 15;

// Start-up: what is wrong with NETWORK.INI goes to NODE.LOG, the groups it
// names to the message base (the To: prompt and the group list).
void LoadNetwork(core::Board& board);

enum class BoardLockHeld { kNo, kByCaller };

struct PassSummary {
  bool ran = false;  // false: no network, or another pass or the daily run had the locks
  TossResult toss;
  ScanResult scan;
};

// One pass now. Every error is caught and logged: nothing of it reaches the
// caller.
PassSummary RunNetworkPass(core::Board& board, BoardLockHeld held = BoardLockHeld::kNo);

// The daily part, inside the maintenance (which holds the board-wide lock):
// a pass, the duplicate history rebuilt, the <group>.ftn records of
// messages scrolled away dropped.
void DailyNetworkWork(core::Board& board);

// What a pass did, in one line for the SysOp's terminal.
std::string SummaryText(const PassSummary& summary);

// While one lives the board waits at READY and runs the passes meanwhile.
class IdlePasses {
 public:
  explicit IdlePasses(core::Board& board);
  ~IdlePasses();
  IdlePasses(const IdlePasses&) = delete;
  IdlePasses& operator=(const IdlePasses&) = delete;

 private:
  void Tick();
  core::Board& board_;
  double next_ = 0;  // monotonic seconds of the next pass
  bool running_ = false;
};

}  // namespace echo
