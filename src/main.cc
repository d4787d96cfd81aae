// veko: one run of the board in the current directory. The command-line tail
// is the arguments joined by single blanks; the exit code tells the loader
// whether to start the next run (0) or stop (1).
#include <csignal>
#include <memory>
#include <string>

#include "core/board.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/line_port.h"
#include "platform/line_selector.h"
#include "platform/printer.h"
#include "platform/process_runner.h"
#include "platform/terminal_console.h"
#include "session/board_hooks.h"
#include "session/main_line.h"

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  std::signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<platform::Console> console = platform::OpenLocalConsole();
  platform::SystemClock clock;
  platform::LineSelector line([](const platform::LineChoice& choice) { return platform::OpenLinePort(choice); });
  platform::FilePrinter printer("printer.log");
  platform::FileSystem files(".");
  platform::PosixProcessRunner runner;

  core::Board board(core::Platform{*console, clock, line, printer, files, runner});
  board.switches = core::Switches(tail);
  session::BoardHooks hooks(board);
  const int exit_code = session::RunBoard(board);
  line.Close();
  console.reset();  // restores the terminal
  return exit_code;
}
