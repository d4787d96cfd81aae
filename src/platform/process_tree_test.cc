#include "platform/process_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace platform {
namespace {

using testing::UnorderedElementsAre;

std::vector<int> Pids(const std::vector<ListedProcess>& processes) {
  std::vector<int> pids;
  for (const ListedProcess& p : processes) pids.push_back(p.pid);
  return pids;
}

// 1 is the board; 2 was its child before (a caller's client in a test), 3 is
// the door, 4 the door's child, 5 a process handed to the board when its
// parent ended, 6 its child; 7 and 8 belong to nobody of the board.
TEST(ProcessTree, DescendantsLeaveOutTheSparedBranchesAndStrangers) {
  const std::vector<ListedProcess> all = {
      {.pid = 1, .parent = 0}, {.pid = 2, .parent = 1}, {.pid = 9, .parent = 2},
      {.pid = 3, .parent = 1}, {.pid = 4, .parent = 3}, {.pid = 5, .parent = 1},
      {.pid = 6, .parent = 5}, {.pid = 7, .parent = 0}, {.pid = 8, .parent = 7},
  };
  EXPECT_THAT(Pids(DescendantsOf(all, 1, {2})), UnorderedElementsAre(3, 4, 5, 6));
  EXPECT_THAT(Pids(DescendantsOf(all, 3)), UnorderedElementsAre(4));
  EXPECT_THAT(ChildrenOf(all, 1), UnorderedElementsAre(2, 3, 5));
}

// A signal reaches the process as it was listed, and nobody who has its pid
// with another start.
TEST(ProcessTree, ASignalReachesOnlyTheProcessAsListed) {
  const pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  const std::vector<ListedProcess> all = ListProcesses();
  const auto listed =
      std::find_if(all.begin(), all.end(), [&](const ListedProcess& p) { return p.pid == child; });
  ASSERT_NE(listed, all.end());
  EXPECT_EQ(listed->parent, getpid());
  EXPECT_TRUE(listed->living());
  EXPECT_THAT(Pids(DescendantsOf(all, getpid())), testing::Contains(child));

  ListedProcess another = *listed;
  another.started += 1;  // the same pid, another process
  EXPECT_FALSE(SignalListed(another, SIGKILL));
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the signal reached a stranger";

  EXPECT_TRUE(SignalListed(*listed, SIGKILL));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_FALSE(SignalListed(*listed, SIGKILL)) << "it is gone";
}

}  // namespace
}  // namespace platform
