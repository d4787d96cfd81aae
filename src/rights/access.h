// What a caller may do and for how long, as every feature asks it: the
// level tests, the session's minutes and the timer's stop while the board
// is away, and the password gate of protected groups, areas, doors and DOS.
#pragma once

#include <string_view>

namespace core { struct Board; }

namespace rights {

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

// The level tests: kPlain is the security level at least `level`; kMenu
// also lets levels 998 and 999 in, and under /MA wants the level exactly.
enum class LevelTest { kPlain, kMenu };
bool HasLevel(core::Board& board, LevelTest kind, int level);
// "CoSysOp" at level 998, else "SysOp".
std::string_view SysopTitle(core::Board& board);

// The password prompt of a protected group, area, door or the DOS command:
// true when the entry is right. Three wrong entries in a row at one feature
// (its own failure count) end the call.
bool PasswordGate(core::Board& board, std::string_view kind, std::string_view name,
                  std::string_view what, std::string_view password, int& failures);

}  // namespace rights
