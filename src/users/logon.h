// Log-in and admission of a caller, the session's minutes, the level tests
// and the log-off question.
#pragma once

#include <string>
#include <string_view>

namespace session { struct Board; }

namespace users {

// The log-in stage: LOGIN.BLT, the dialogue, the log-on record update and
// the admission checks; returns with the caller admitted and the timer armed.
void LogInAndAdmit(session::Board& board);
// "Logging ..." and "Granted ... minute(s) access".
void AnnounceLogon(session::Board& board);
// "Log off" yes/no; on yes GOODBYE.BLT and ProgramEnd with the farewell.
void ConfirmLogOff(session::Board& board);

// Whole minutes since the log-on time (midnight-safe).
int SessionMinutes(session::Board& board);
// AccessLevel - SessionMinutes - MinutesToday, within 0 to 1440 (else 0).
int MinutesLeft(session::Board& board);
// At program end: "Time used: " and MinutesToday written back to USER.LOG.
void StoreDailyAccounting(session::Board& board);

enum class LevelTest { kPlain, kMenu };
bool HasLevel(session::Board& board, LevelTest kind, int level);
// "CoSysOp" at level 998, else "SysOp".
std::string_view SysopTitle(session::Board& board);

// The password prompt of a protected group, area, door or the DOS command:
// true when the entry is right. Three wrong entries in a row at one feature
// (its own failure count) end the call.
bool PasswordGate(session::Board& board, std::string_view kind, std::string_view name,
                  std::string_view what, std::string_view password, int& failures);

}  // namespace users
