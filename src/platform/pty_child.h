// A program run on a new pseudo-terminal of a given size, for driving the
// board the way a SysOp's terminal does: write keys to it, read what it drew.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct PtyChildOptions {
  std::string program;
  std::vector<std::string> arguments;  // after the program name
  std::string working_directory;
  // Added to (or replacing in) the inherited environment, e.g. {"TERM", "xterm"}.
  std::vector<std::pair<std::string, std::string>> environment;
  int rows = 25, columns = 80;
  // Standard input from /dev/null instead of the terminal (a run without a console).
  bool stdin_from_null = false;
};

class PtyChild {
 public:
  PtyChild() = default;
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;
  // Kills a child that still runs and reaps it.
  ~PtyChild();

  // False (with errno-based text in error) when the program could not be started.
  bool Start(const PtyChildOptions& options, std::string* error);

  // Bytes the program wrote, waiting at most timeout_ms for the first of
  // them; empty when none came. Once the terminal is closed, closed() is true.
  std::string Read(int timeout_ms);
  bool closed() const { return closed_; }
  // Keys to the program, as its terminal would send them.
  bool Write(std::string_view bytes);

  // Whether the terminal is in line mode with echo (as a shell leaves it),
  // read from this side of it; also after the program has ended.
  bool LineModeWithEcho() const;

  bool Signal(int signal_number);
  // The exit status once the program has ended: its exit code, or 128 + the
  // signal that ended it. nullopt while it runs.
  std::optional<int> Poll();
  int pid() const { return pid_; }

 private:
  int master_ = -1;
  int pid_ = -1;
  bool closed_ = false;
  std::optional<int> status_;
};

}  // namespace platform
