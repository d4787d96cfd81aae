// Log-in and admission of a caller, the log-off question and the minutes
// written back at the end.
#pragma once

namespace core {
struct Board;
}

namespace users {

// The log-in stage: LOGIN.BLT, the dialogue, the log-on record update and
// the admission checks; returns with the caller admitted and the timer armed.
void LogInAndAdmit(core::Board& board);
// "Logging ..." and "Granted ... minute(s) access".
void AnnounceLogon(core::Board& board);
// "Log off" yes/no; on yes GOODBYE.BLT and ProgramEnd with the farewell.
void ConfirmLogOff(core::Board& board);

// At program end: "Time used: " and MinutesToday written back to USER.LOG.
void StoreDailyAccounting(core::Board& board);

}  // namespace users
