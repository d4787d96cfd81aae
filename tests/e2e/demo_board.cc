#include "demo_board.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace e2e {

namespace {

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

void CopyDemoBoard(const BoardDir& dir, int port) {
  const std::filesystem::path board = dir.path();
  std::filesystem::remove(board / "veko.ini");
  std::filesystem::copy(std::filesystem::path(VEKO_SOURCE_DIR) / "demo", board,
                        std::filesystem::copy_options::recursive);
  const std::string ini = ReadWhole(board / "VEKO.INI");
  dir.Write("VEKO.INI", std::regex_replace(ini, std::regex("COM1_DEVICE=[^\r\n]*"),
                                           "COM1_DEVICE=telnet:127.0.0.1:" + std::to_string(port)));
}

std::vector<std::pair<std::string, std::string>> FilesBelow(const std::filesystem::path& root) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files.emplace_back(std::filesystem::relative(entry.path(), root).string(),
                       ReadWhole(entry.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

CommandResult RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& directory,
                         const std::vector<std::pair<std::string, std::string>>& environment) {
  const std::filesystem::path out_file =
      std::filesystem::temp_directory_path() /
      ("veko-run-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
  const std::string out_name = out_file.string() + ".out", err_name = out_file.string() + ".err";
  CommandResult result;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    std::freopen("/dev/null", "r", stdin);
    std::freopen(out_name.c_str(), "w", stdout);
    std::freopen(err_name.c_str(), "w", stderr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child) {
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = ReadWhole(out_name);
  result.err = ReadWhole(err_name);
  std::filesystem::remove(out_name);
  std::filesystem::remove(err_name);
  return result;
}

testing::AssertionResult OnToMainMenu(testing_support::PtyProcess& process, OutputCursor& out) {
  constexpr std::string_view kPress = "Press any key to continue";
  for (int pause = 0; pause < 20; ++pause) {
    std::size_t press = std::string::npos, main = std::string::npos;
    process.WaitUntil(
        [&] {
          const std::string rest = out.Rest();
          press = rest.find(kPress);
          main = rest.find(kMainPrompt);
          return press != std::string::npos || main != std::string::npos;
        },
        kWait);
    if (main != std::string::npos && (press == std::string::npos || main < press)) {
      return out.Expect(kMainPrompt);
    }
    if (press == std::string::npos) break;
    if (auto shown = out.Answer(kPress, "x"); !shown) return shown;
  }
  return out.Expect(kMainPrompt);
}

}  // namespace e2e
