#include "rights/access.h"

#include <cmath>
#include <string>

#include "core/events.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "text/text.h"

namespace rights {

namespace {

constexpr int kPasswordLength = 25;

}  // namespace

int SessionMinutes(const io::Terminal& t) {
  double now = t.clock.Now().seconds_since_midnight;
  if (now < t.call.logon_time) now += 86399.9;  // the session ran past midnight
  return static_cast<int>(std::llround(now - t.call.logon_time) / 60);
}

int MinutesLeft(const io::Terminal& t) {
  const core::UserRecord& user = t.call.user;
  const int left = user.access_level - SessionMinutes(t) - user.minutes_today;
  return left >= 0 && left <= 1440 ? left : 0;
}

SessionTimerStopped::SessionTimerStopped(const io::Terminal& t) : terminal_(t) {
  core::StopSessionTimer(terminal_.events);
}

SessionTimerStopped::~SessionTimerStopped() {
  core::StartSessionTimer(terminal_.events, MinutesLeft(terminal_), true);
}

bool HasLevel(const io::Terminal& t, LevelTest kind, int level) {
  const int own = t.call.user.security_level;
  if (kind == LevelTest::kPlain) return own >= level;
  if (own == 998 || own == 999) return true;
  return t.Has("/MA") ? own == level : own >= level;
}

std::string_view SysopTitle(const io::Terminal& t) {
  return t.call.user.security_level == 998 ? "CoSysOp" : "SysOp";
}

bool PasswordGate(const io::Terminal& t, std::string_view kind, std::string_view name,
                  std::string_view what, std::string_view password, int& failures) {
  t.Log("Requested " + text::Upper(kind) + " for access to:");
  t.Log("[ " + std::string(name) + " ]");
  io::Out(t, "");
  io::Out(t, "*** This " + text::Upper(what) + " is PASSWORD PROTECTED ***");
  io::Out(t, "");
  io::Out(t, "Please enter " + text::Upper(what) + " password:  ~;");
  t.input.echo_mask = true;
  const std::string entry = io::PromptInput(t, kPasswordLength).typed;
  t.input.echo_mask = false;
  io::Out(t, "");
  const bool correct = text::Upper(entry) == text::Upper(password);
  if (correct) {
    failures = 0;
    io::Out(t, "Password CORRECT!~n");
  } else {
    ++failures;
    // The entry is shown masked and left out of the log.
    io::Out(t, "Password [ " + std::string(entry.size(), '*') + " ] INCORRECT!");
    io::Bell(t);
    t.Log("Password [  ] INCORRECT!");
  }
  if (failures >= 3) {
    io::Out(t, "");
    io::Out(t, "SECURITY VIOLATION~b");
    core::EndRun(t.events, false, 0);
  }
  return correct;
}

}  // namespace rights
