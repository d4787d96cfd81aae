#include "testing/kill_points.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testing_support {

namespace {
constexpr int kKilled = 77;
constexpr int kFailed = 2;
}  // namespace

bool RunKilledAt(int kill_at, StepHookSetter set_hook, const std::function<void()>& operation) {
  const pid_t child = fork();
  if (child == 0) {
    int step = 0;
    set_hook([&step, kill_at] {
      if (++step == kill_at) _exit(kKilled);
    });
    try {
      operation();
    } catch (...) {
      _exit(kFailed);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), kFailed) << "the operation failed at step " << kill_at;
  return WEXITSTATUS(status) == kKilled;
}

}  // namespace testing_support
