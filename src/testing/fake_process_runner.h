// A process runner for scenario tests: records what the board asked to run
// and plays the child with a function of the test (delete VEKO.TMP to play a
// cancelled transfer, write to the line what the caller would see).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/process_runner.h"

namespace testing_support {

class FakeProcessRunner : public platform::ProcessRunner {
 public:
  struct Call {
    platform::ChildLaunch launch;
    bool had_line = false;  // a caller's line was given (not the SysOp's terminal)
  };

  bool Run(const platform::ChildLaunch& launch, platform::Port* line,
           platform::ChildOutcome* outcome, std::string* error) override;

  // Plays the child; unset, every child exits with 0.
  std::function<platform::ChildOutcome(const platform::ChildLaunch& launch, platform::Port* line)>
      child;
  // Not empty: no child starts, and Run fails with this text.
  std::string start_error;
  std::vector<Call> calls;
};

}  // namespace testing_support
