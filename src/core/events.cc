#include "core/events.h"

#include <algorithm>

#include "core/run_control.h"
#include "core/session_hooks.h"

namespace core {

void ServiceEvents(const Events& events) {
  if (events.hooks != nullptr) events.hooks->ServiceEvents();
}

namespace {

// No wait lasts longer than this, whatever its descriptors and timers.
constexpr double kLongestWaitSeconds = 0.1;

}  // namespace

void IdleWait(const Events& events) {
  ServiceEvents(events);
  WaitForInput(events);
}

void WaitForInput(const Events& events, double until) {
  const double now = events.clock.Monotonic();
  platform::WaitSet set(std::min(until - now, kLongestWaitSeconds));
  if (events.state.timer_armed) set.Within(events.state.timer_deadline - now);
  events.console.PrepareWait(set);
  events.port.PrepareWait(set);
  events.clock.Wait(set);
}

void WaitForInput(const Events& events) {
  WaitForInput(events, events.clock.Monotonic() + kLongestWaitSeconds);
}

void EndRun(const Events& events, bool farewell, int exit_code) {
  if (events.hooks != nullptr) events.hooks->EndRun(farewell, exit_code);
  throw RunEnded{exit_code};
}

void CarrierLost(const Events& events) {
  if (events.hooks != nullptr) events.hooks->CarrierLost();
  throw RunEnded{0};
}

bool AskRetryLocked(const Events& events, std::string_view question) {
  return events.hooks != nullptr && events.hooks->AskRetryLocked(question);
}

void NodeLogFlushBegins(const Events& events) {
  if (events.hooks != nullptr) events.hooks->NodeLogFlushBegins();
}

void NodeLogFlushEnds(const Events& events, int lines) {
  if (events.hooks != nullptr) events.hooks->NodeLogFlushEnds(lines);
}

void NodeLogRefused(const Events& events, std::string_view reason) {
  if (events.hooks != nullptr) events.hooks->NodeLogRefused(reason);
}

void StartSessionTimer(const Events& events, int amount, bool in_minutes) {
  double seconds = in_minutes ? amount * 60.0 : amount;
  if (seconds < 1) seconds = 5;
  events.state.timer_armed = true;
  events.state.timer_deadline = events.clock.Monotonic() + seconds;
}

void StopSessionTimer(const Events& events) { events.state.timer_armed = false; }

}  // namespace core
