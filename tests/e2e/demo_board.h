// Helpers of the end-to-end tests that work on the demo board as a SysOp
// gets it: a copy of demo/ with its line moved to a free port, a command
// run to its end with what it wrote, and the way from the log-on files to
// the MAIN menu.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testing/pty_process.h"

namespace e2e {

// Copies demo/ into the board directory (in place of the VEKO.INI BoardDir
// made), its line telnet only, on `port`.
void CopyDemoBoard(const BoardDir& dir, int port);
// Every file below `root`, by its path relative to it, with its bytes.
std::vector<std::pair<std::string, std::string>> FilesBelow(const std::filesystem::path& root);

struct CommandResult {
  int exit_code = -1;
  std::string out, err;
};
// Runs the program with its arguments in `directory`, standard input from
// /dev/null, to its end.
CommandResult RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& directory,
                         const std::vector<std::pair<std::string, std::string>>& environment = {});

// Answers "Press any key" until the MAIN menu's prompt has come.
testing::AssertionResult OnToMainMenu(testing_support::PtyProcess& process, OutputCursor& out);

inline constexpr char kMainPrompt[] =
    "Messages (CR), Files, Bulletins, Polls, Doors, Chat, Settings, Info, Quit (ESC)";

}  // namespace e2e
