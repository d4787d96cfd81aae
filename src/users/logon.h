// Log-in and admission of a caller, the session's minutes, the level tests
// and the log-off question.
#pragma once

#include <string>
#include <string_view>

namespace core { struct Board; }

namespace users {

// The log-in stage: LOGIN.BLT, the dialogue, the log-on record update and
// the admission checks; returns with the caller admitted and the timer armed.
void LogInAndAdmit(core::Board& board);
// "Logging ..." and "Granted ... minute(s) access".
void AnnounceLogon(core::Board& board);
// "Log off" yes/no; on yes GOODBYE.BLT and ProgramEnd with the farewell.
void ConfirmLogOff(core::Board& board);

// Whole minutes since the log-on time (midnight-safe).
int SessionMinutes(core::Board& board);
// AccessLevel - SessionMinutes - MinutesToday, within 0 to 1440 (else 0).
int MinutesLeft(core::Board& board);
// While one lives the session timer stands still (a chat, a batch file);
// however it ends, an error included, the timer is armed again with the
// minutes left.
class SessionTimerStopped {
 public:
  explicit SessionTimerStopped(core::Board& board);
  ~SessionTimerStopped();
  SessionTimerStopped(const SessionTimerStopped&) = delete;
  SessionTimerStopped& operator=(const SessionTimerStopped&) = delete;

 private:
  core::Board& board_;
};
// At program end: "Time used: " and MinutesToday written back to USER.LOG.
void StoreDailyAccounting(core::Board& board);

enum class LevelTest { kPlain, kMenu };
bool HasLevel(core::Board& board, LevelTest kind, int level);
// "CoSysOp" at level 998, else "SysOp".
std::string_view SysopTitle(core::Board& board);

// The password prompt of a protected group, area, door or the DOS command:
// true when the entry is right. Three wrong entries in a row at one feature
// (its own failure count) end the call.
bool PasswordGate(core::Board& board, std::string_view kind, std::string_view name,
                  std::string_view what, std::string_view password, int& failures);

}  // namespace users
