#!/bin/sh
# The real veko binary killed with SIGKILL at every write, sync, rename and
# removal of a group scroll (not only the test's sample), each followed by a
# normal start-up that must find the group scrolled exactly once.
# Usage: bench/group_scroll_crash.sh [build directory, default build-test]
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-test}
VEKO_ALL_KILL_POINTS=1 "$build/veko_tests" \
  --gtest_filter='OptimizeE2eTest.AScrollKilledAtItsWritesAndRenamesIsFinishedOrUndoneByTheNextStart'
