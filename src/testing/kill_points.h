// Crash tests of multi-step file work: the work runs in a forked child that
// ends itself (as a kill would) when its step hook has been called a given
// number of times, so each test can cut the work at every step in turn,
// optionally while another process writes the same files.
#pragma once

#include <functional>

namespace testing_support {

// Installs a step hook of the work under test (for example SetUserDbStepHook).
using StepHookSetter = void (*)(std::function<void()> hook);

// Runs `operation` in a child cut at step `kill_at`; false when the operation
// finished before reaching that step. An operation that failed (threw) is a
// test failure.
bool RunKilledAt(int kill_at, StepHookSetter set_hook, const std::function<void()>& operation);

// Another line of the board, for work cut while it runs: a process of its
// own doing `work`, started at once. Its lock waits are real ones.
class Alongside {
 public:
  explicit Alongside(const std::function<void()>& work);
  Alongside(const Alongside&) = delete;
  Alongside& operator=(const Alongside&) = delete;
  ~Alongside() { Join(); }
  // Waits for it; true when it did all its work (nothing thrown).
  bool Join();

 private:
  int pid_ = -1;
  bool done_ = false;
};

}  // namespace testing_support
