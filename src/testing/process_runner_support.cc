#include "testing/process_runner_support.h"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace testing_support {

namespace {

std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ScriptDir::ScriptDir() {
  char pattern[] = "/tmp/veko-runner-XXXXXX";
  if (::mkdtemp(pattern) != nullptr) path_ = pattern;
}

ScriptDir::~ScriptDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void ScriptDir::Write(const std::string& name, std::string_view bytes) const {
  std::ofstream(path_ / name, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScriptDir::Read(const std::string& name) const { return Slurp(path_ / name); }

bool ScriptDir::Exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

bool ScriptDir::WaitFor(const std::string& name, double seconds) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!Exists(name)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

platform::ChildLaunch ScriptDir::Launch(const std::string& name,
                                        const std::vector<std::string>& items) const {
  platform::ChildLaunch launch;
  launch.program = "/bin/sh";
  launch.args = {(path_ / name).string()};
  launch.args.insert(launch.args.end(), items.begin(), items.end());
  launch.directory = path_;
  return launch;
}

bool ProcessGone(int pid) {
  const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return true;
  // "pid (name) state ...": the name may hold blanks and parentheses.
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size() &&
         (stat[name_end + 2] == 'Z' || stat[name_end + 2] == 'X');
}

}  // namespace testing_support
