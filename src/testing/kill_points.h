// Crash tests of multi-step file work: the work runs in a forked child that
// ends itself (as a kill would) when its step hook has been called a given
// number of times, so each test can cut the work at every step in turn.
#pragma once

#include <functional>

namespace testing_support {

// Installs a step hook of the work under test (for example SetUserDbStepHook).
using StepHookSetter = void (*)(std::function<void()> hook);

// Runs `operation` in a child cut at step `kill_at`; false when the operation
// finished before reaching that step. An operation that failed (threw) is a
// test failure.
bool RunKilledAt(int kill_at, StepHookSetter set_hook, const std::function<void()>& operation);

}  // namespace testing_support
