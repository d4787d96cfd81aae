// The main line of one run: start-up, system preparation, the READY menu, the
// answer or local log-on, log-in, the log-on display files, the MAIN menu loop.
#pragma once

#include "core/board.h"

namespace session {

using core::Board;

// Runs the board from start-up to ProgramEnd; returns the exit code.
int RunBoard(Board& board);

// The pieces of the main line, in their order.
void StartUp(Board& board);
void PrepareSystem(Board& board);
// What VEKO.INI sets for the run: the NODE.LOG buffer, the printer, the line speed.
void ApplySettings(Board& board);
void ReadyMenu(Board& board);
void ShowLogonFiles(Board& board);
void MainMenu(Board& board);
void ShowBanner(Board& board, bool clear);

}  // namespace session
