// Doors, the SysOp's DOS shell, the hold and the daily batch: the board hands
// the caller or the SysOp to outside programs through DOORS.BAT, DOS.BAT and
// DAILY.BAT (run with batch::RunBatch, the line lent to the program).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lists/numbered_list.h"

namespace core {
struct Board;
}

namespace extras {

// DOORS.INI as the caller meets it: the doors his level admits, listed
// ("No DOORS available~n" when there are none), and door `number` picked,
// its password asked when one is in force: its name and the code for
// DOORS.BAT (the first 9 characters of DOORS_CODE=), or nothing after "DOOR
// [ n ] is not available~n".
void ListDoors(core::Board& board);
std::optional<lists::Listed> SelectDoor(core::Board& board, int number);

// The DOORS.BAT command line of the door interface: "doors.bat", the code,
// COM_PORT, the connection speed, the record number, the names, the minutes
// per day, the level, the minutes left, the local and remote flags; each
// number written with its sign position (a blank, or "-" when negative).
std::string DoorsCommandLine(core::Board& board, std::string_view code);

// Runs the door with the drop files DOOR.SYS and DOOR32.SYS written for it.
void OpenDoor(core::Board& board, std::string_view code);

// The SYSTEM menu's DOS and HOLD commands.
void DropToDos(core::Board& board);
void HoldSystem(core::Board& board);

// DAILY.BAT, run once a day by the daily maintenance.
void RunDailyBatch(core::Board& board);

}  // namespace extras
