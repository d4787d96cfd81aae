// What a caller may do and for how long, as every feature asks it: the
// level tests, the session's minutes and the timer's stop while the board
// is away, and the password gate of protected groups, areas, doors and DOS.
// They read the call, the clock, the switches and the session timer through
// the terminal, and the gate asks through it.
#pragma once

#include <string_view>

#include "io/terminal.h"

namespace rights {

// Whole minutes since the log-on time (midnight-safe).
int SessionMinutes(const io::Terminal& t);
// AccessLevel - SessionMinutes - MinutesToday, within 0 to 1440 (else 0).
int MinutesLeft(const io::Terminal& t);
// While one lives the session timer stands still (a chat, a batch file);
// however it ends, an error included, the timer is armed again with the
// minutes left.
class SessionTimerStopped {
 public:
  explicit SessionTimerStopped(const io::Terminal& t);
  ~SessionTimerStopped();
  SessionTimerStopped(const SessionTimerStopped&) = delete;
  SessionTimerStopped& operator=(const SessionTimerStopped&) = delete;

 private:
  io::Terminal terminal_;
};

// The level tests: kPlain is the security level at least `level`; kMenu
// also lets levels 998 and 999 in, and under /MA wants the level exactly.
enum class LevelTest { kPlain, kMenu };
bool HasLevel(const io::Terminal& t, LevelTest kind, int level);
// "CoSysOp" at level 998, else "SysOp".
std::string_view SysopTitle(const io::Terminal& t);

// The password prompt of a protected group, area, door or the DOS command:
// true when the entry is right. Three wrong entries in a row at one feature
// (its own failure count) end the call.
bool PasswordGate(const io::Terminal& t, std::string_view kind, std::string_view name,
                  std::string_view what, std::string_view password, int& failures);

}  // namespace rights
