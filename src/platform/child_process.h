// Starting a program in a child process, for the process runner and the test
// terminals: argv and environment made before the fork, only async-signal-safe
// calls after it, and a start that failed reported back as text.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class ChildSession {
  kBoards,           // stays in the board's process group and on its terminal
  kOwn,              // leads a session and process group of its own, no terminal
  kOwnWithTerminal,  // the same, with its standard output as controlling terminal
};

struct ChildStart {
  // A path, or a bare name looked up in PATH before the fork. Run with
  // execve: never through a shell.
  std::string program;
  std::vector<std::string> arguments;  // after the program name
  std::string directory;               // empty: the board's own
  // Added to (or replacing in) the board's environment.
  std::vector<std::pair<std::string, std::string>> environment;
  int input = -1;   // becomes fd 0; -1 keeps the board's
  int output = -1;  // becomes fd 1 and 2; -1 keeps the board's
  ChildSession session = ChildSession::kBoards;
  // Set back to their default action in the child (an ignored signal would
  // otherwise stay ignored through exec).
  std::vector<int> default_signals;
};

// The child's pid once the program runs; -1 with the reason in `error` when
// it could not be started (no fork, no such directory, the exec failed). A
// child whose exec failed has been reaped. Besides its standard input, output
// and error the program inherits no descriptor of the board.
int StartChild(const ChildStart& start, std::string* error);

// A new pseudo-terminal of the size given, both ends close-on-exec, the
// master blocking, the modes as the kernel makes them.
struct TerminalPair {
  int master = -1;
  int slave = -1;
};
bool OpenTerminalPair(int rows, int columns, TerminalPair* pair, std::string* error);

// The terminal modes a child program finds on the caller's line. `binary`:
// 8-bit clean, no echo, no line editing, no signal keys. Else a terminal as a
// shell knows it: line editing (Backspace erases), echo, the caller's CR read
// as LF, LF written as CR LF, Ctrl-C interrupts; no XON/XOFF, so that a door
// gets every key. Speed and character size stay as they are.
bool SetChildLineModes(int fd, bool binary);

// A wait status as the board reports it: the exit code, or 128 + the signal.
int ExitStatusOf(int wait_status);

}  // namespace platform
