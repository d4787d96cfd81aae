// Helpers of the process runner's tests: a temporary directory of batch
// files run as `/bin/sh FILE items...`, and whether a process still runs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_runner.h"

namespace testing_support {

class ScriptDir {
 public:
  ScriptDir();
  ~ScriptDir();
  ScriptDir(const ScriptDir&) = delete;
  ScriptDir& operator=(const ScriptDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& name, std::string_view bytes) const;
  std::string Read(const std::string& name) const;  // empty when missing
  bool Exists(const std::string& name) const;
  // Waits up to `seconds` for the file to appear.
  bool WaitFor(const std::string& name, double seconds) const;
  // `/bin/sh DIR/name items...` in this directory.
  platform::ChildLaunch Launch(const std::string& name,
                               const std::vector<std::string>& items) const;

 private:
  std::filesystem::path path_;
};

// The process has ended: it is gone, or a zombie nobody has reaped yet.
bool ProcessGone(int pid);

}  // namespace testing_support
