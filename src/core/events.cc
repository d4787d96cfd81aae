#include "core/events.h"

#include <algorithm>

#include "core/run_control.h"
#include "core/session_hooks.h"

namespace core {

void ServiceEvents(Board& board) {
  if (board.hooks != nullptr) board.hooks->ServiceEvents();
}

namespace {

// No wait lasts longer than this, whatever its descriptors and timers.
constexpr double kLongestWaitSeconds = 0.1;

}  // namespace

void IdleWait(Board& board) {
  ServiceEvents(board);
  WaitForInput(board);
}

void WaitForInput(Board& board, double until) {
  const double now = board.os.clock.Monotonic();
  platform::WaitSet set(std::min(until - now, kLongestWaitSeconds));
  if (board.events.timer_armed) set.Within(board.events.timer_deadline - now);
  board.os.console.PrepareWait(set);
  board.os.port.PrepareWait(set);
  board.os.clock.Wait(set);
}

void WaitForInput(Board& board) { WaitForInput(board, board.os.clock.Monotonic() + kLongestWaitSeconds); }

void EndRun(Board& board, bool farewell, int exit_code) {
  if (board.hooks != nullptr) board.hooks->EndRun(farewell, exit_code);
  throw RunEnded{exit_code};
}

void CarrierLost(Board& board) {
  if (board.hooks != nullptr) board.hooks->CarrierLost();
  throw RunEnded{0};
}

bool AskRetryLocked(Board& board, std::string_view question) {
  return board.hooks != nullptr && board.hooks->AskRetryLocked(question);
}

void NodeLogFlushBegins(Board& board) {
  if (board.hooks != nullptr) board.hooks->NodeLogFlushBegins();
}

void NodeLogFlushEnds(Board& board, int lines) {
  if (board.hooks != nullptr) board.hooks->NodeLogFlushEnds(lines);
}

void NodeLogRefused(Board& board, std::string_view reason) {
  if (board.hooks != nullptr) board.hooks->NodeLogRefused(reason);
}

void StartSessionTimer(Board& board, int amount, bool in_minutes) {
  double seconds = in_minutes ? amount * 60.0 : amount;
  if (seconds < 1) seconds = 5;
  board.events.timer_armed = true;
  board.events.timer_deadline = board.os.clock.Monotonic() + seconds;
}

void StopSessionTimer(Board& board) { board.events.timer_armed = false; }

}  // namespace core
