// veko: one run of the board in the current directory. The command-line tail
// is the arguments joined by single blanks; the exit code tells the loader
// whether to start the next run (0) or stop (1).
//
// Besides the board's switches the program takes the options of a command
// line tool: --help and --version (answered on standard output without
// starting the board) and --maintenance (the daily maintenance now: the
// start-up and system preparation of a run, with the maintenance forced as
// /OP forces it, and then the end of the run instead of the READY menu) and
// --network (one pass of the message network now, beside a running board).
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "config/system_settings.h"
#include "core/board.h"
#include "core/run_control.h"
#include "core/version.h"
#include "echo/network_pass.h"
#include "logs/node_log.h"
#include "netmodem/line_port.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/line_selector.h"
#include "platform/printer.h"
#include "platform/process_runner.h"
#include "platform/terminal_console.h"
#include "session/board_hooks.h"
#include "session/errors.h"
#include "session/main_line.h"
#include "session/program_end.h"
#include "session/syntax_screen.h"

namespace {

enum class Mode { kBoard, kMaintenance, kNetwork, kHelp, kVersion, kUnknownOption };

struct CommandLine {
  Mode mode = Mode::kBoard;
  std::string tail;     // the board's switches, the options taken out
  std::string unknown;  // the unknown option
};

// The options begin with "--", which no switch of the board does; --help and
// --version win over everything else on the line.
CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine line;
  bool maintenance = false, network = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") return {Mode::kHelp, {}, {}};
    if (argument == "--version") return {Mode::kVersion, {}, {}};
    if (argument == "--maintenance") {
      maintenance = true;
    } else if (argument == "--network") {
      network = true;
    } else if (argument.substr(0, 2) == "--" && line.unknown.empty()) {
      line.unknown = argument;
    } else {
      if (!line.tail.empty()) line.tail += ' ';
      line.tail += argument;
    }
  }
  if (!line.unknown.empty()) {
    line.mode = Mode::kUnknownOption;
  } else if (maintenance) {
    line.mode = Mode::kMaintenance;
    line.tail += line.tail.empty() ? "/OP" : " /OP";
  } else if (network) {
    line.mode = Mode::kNetwork;
  }
  return line;
}

// The start-up and the system preparation of a run, whose maintenance /OP
// forces, then the end of the run. 0 when the preparation went through; 1
// when an error stopped it (with nobody on line the report ends the run).
int RunMaintenance(core::Board& board) {
  bool prepared = false;
  try {
    try {
      session::StartUp(board);
      session::PrepareSystem(board);
      prepared = !board.sharing.maintenance_postponed;
    } catch (const core::BoardError& error) {
      core::BoardError next = error;
      for (;;) {
        try {
          session::ReportError(board, next, "main");
          break;
        } catch (const core::BoardError& again) {
          next = again;
        }
      }
    }
    session::ProgramEnd(board, false, 0);
  } catch (const core::RunEnded& ended) {
    if (prepared) return ended.exit_code;
  }
  return 1;
}

// One network pass: VEKO.INI for NODE.LOG's settings, NETWORK.INI, the pass
// (which takes its locks without waiting), NODE.LOG flushed. Neither the line
// nor the console of a running board is touched. 0 when a pass ran.
int RunNetworkNow(core::Board& board, std::string& summary_text) {
  try {
    config::LoadSystemSettings(board);
    session::ApplySettings(board);
    echo::LoadNetwork(board);
    const echo::PassSummary summary = echo::RunNetworkPass(board);
    logs::FlushNodeLog(board, true);
    summary_text = echo::SummaryText(summary);
    return summary.ran ? 0 : 1;
  } catch (const core::RunEnded&) {
    summary_text = "No network pass: the board's files could not be read (NODE.LOG says why)";
  } catch (const core::BoardError& error) {
    summary_text = "No network pass: error " + std::to_string(error.number());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine command_line = ReadCommandLine(argc, argv);
  switch (command_line.mode) {
    case Mode::kHelp:
      std::fputs(session::CommandLineHelp().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case Mode::kVersion: {
      std::string_view version = core::kVersion;
      version.remove_prefix(version.find(' ') + 1);
      std::printf("veko (VEKO for Linux) %.*s\nWritten and kept by the VEKO developers.\n",
                  static_cast<int>(version.size()), version.data());
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    case Mode::kUnknownOption:
      std::fprintf(stderr,
                   "veko: unrecognized option '%s'\nTry 'veko --help' for more information.\n",
                   command_line.unknown.c_str());
      return 2;
    case Mode::kBoard:
    case Mode::kMaintenance:
    case Mode::kNetwork:
      break;
  }
  std::signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<platform::Console> console = platform::OpenLocalConsole();
  platform::SystemClock clock;
  platform::LineSelector line(
      [](const platform::LineChoice& choice) { return netmodem::OpenLinePort(choice); });
  platform::FilePrinter printer("printer.log");
  platform::FileSystem files(".");
  platform::PosixProcessRunner runner;

  core::Board board(core::Platform{*console, clock, line, printer, files, runner});
  board.switches = core::Switches(command_line.tail);
  board.sharing.maintenance_command = command_line.mode == Mode::kMaintenance;
  session::BoardHooks hooks(board);
  std::string network_summary;
  int exit_code = 0;
  if (command_line.mode == Mode::kMaintenance) {
    exit_code = RunMaintenance(board);
  } else if (command_line.mode == Mode::kNetwork) {
    exit_code = RunNetworkNow(board, network_summary);
  } else {
    exit_code = session::RunBoard(board);
  }
  line.Close();
  console.reset();  // restores the terminal
  if (command_line.mode == Mode::kNetwork) std::printf("veko: %s\n", network_summary.c_str());
  if (command_line.mode == Mode::kMaintenance && exit_code != 0) {
    std::fputs(
        "veko: the maintenance did not run to its end; NODE.LOG says why\n"
        "(is the board running? Stop it first.)\n",
        stderr);
  }
  return exit_code;
}
