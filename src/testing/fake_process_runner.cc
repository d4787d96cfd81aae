#include "testing/fake_process_runner.h"

namespace testing_support {

bool FakeProcessRunner::Run(const platform::ChildLaunch& launch, platform::Port* line,
                            platform::ChildOutcome* outcome, std::string* error) {
  calls.push_back({launch, line != nullptr});
  if (!start_error.empty()) {
    if (error) *error = start_error;
    return false;
  }
  *outcome = child ? child(launch, line) : platform::ChildOutcome{.exit_status = 0};
  return true;
}

}  // namespace testing_support
