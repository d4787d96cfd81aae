#include "testing/kill_points.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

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
    } catch (const std::exception& e) {
      std::fprintf(stderr, "step %d: %s\n", kill_at, e.what());
      _exit(kFailed);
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

Alongside::Alongside(const std::function<void()>& work) : pid_(fork()) {
  if (pid_ == 0) {
    try {
      work();
    } catch (...) {
      _exit(kFailed);
    }
    _exit(0);
  }
}

bool Alongside::Join() {
  if (pid_ > 0) {
    int status = 0;
    waitpid(pid_, &status, 0);
    done_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
  }
  return done_;
}

}  // namespace testing_support
