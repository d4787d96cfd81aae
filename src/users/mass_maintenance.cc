#include "users/mass_maintenance.h"

#include <functional>
#include <string>

#include "core/board.h"
#include "core/switches.h"
#include "io/date_check.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "text/dates.h"
#include "text/text.h"
#include "users/levels_help.h"
#include "users/user_editor.h"

namespace users {

namespace {

using text::BlankNum;
using text::NumStr;
using Role = io::Command::Role;

// The kind the LEVELS selection chose last; it lives for the run.
LevelKind last_selected_kind = LevelKind::kSecurity;

std::string KindName(LevelKind kind) { return kind == LevelKind::kAccess ? "ACCESS" : "SECURITY"; }

void ShowHelp(core::Board& board, LevelKind kind) {
  ShowLevelsHelp(board, kind == LevelKind::kAccess ? "a" : "s");
}

// One pass over every record: a dot each, ESC stops it. `change` alters
// the record and returns true when it is to be written back.
void RecordPass(core::Board& board, UserFile& file,
                const std::function<bool(core::UserRecord&)>& change) {
  const int count = file.count();
  for (int n = 1; n <= count; ++n) {
    if (io::PollKey(board, false).abort) break;
    io::Out(board, ".~;");
    file.Change(n, change);  // each record as it is now, under its lock
  }
  io::Out(board, "");
  io::Out(board, "");
}

// The answer to a level question.
struct LevelAnswer {
  enum Outcome { kLevel, kQuit, kEscape } outcome = kQuit;
  int level = 0;
  bool has_level() const { return outcome == kLevel; }
};

LevelAnswer AskLevel(core::Board& board, LevelKind kind, std::string_view purpose) {
  const int max = kind == LevelKind::kAccess ? 1440 : 999;
  for (;;) {
    io::Out(board, "");
    io::Out(board, "Enter " + KindName(kind) + " level to " + std::string(purpose) + " (0 -" +
                       BlankNum(max) + "), View (CR), Quit (ESC)~:");
    const io::Reply reply = io::PromptInput(board, 5);
    if (reply.abort) return {LevelAnswer::kEscape};
    if (reply.Is("q")) return {LevelAnswer::kQuit};
    if (reply.Is("v") || reply.cr) {
      ShowHelp(board, kind);
      continue;
    }
    return {LevelAnswer::kLevel, core::Clamp(reply.value, 0, max, 0)};
  }
}

void ShowSecurityProtection(core::Board& board, const ExpelProtection& protection) {
  io::Out(board, "");
  io::Out(board,
          "Levels [" + BlankNum(protection.level) + " ] and higher are protected from expelling~n");
}

void SecurityQuestion(core::Board& board, ExpelProtection& protection) {
  auto take_level = [&](const io::Reply& reply) {
    protection.level = core::Clamp(reply.value, 1, 999, 995);
  };
  const io::Menu menu{
      "SECURITY",
      {
          io::Command::Number("Enter level to begin protection at (1 - 999)", take_level),
          {"Unprotect", [&](auto&) { protection.level = 999; }},
          {"View", [&](auto&) { ShowHelp(board, LevelKind::kSecurity); }, Role::kDefault},
          {"Quit", {}, Role::kQuit},
      },
      4};
  for (;;) {
    const io::MenuChoice choice = io::RunMenu(board, menu);
    if (choice.quit()) return;
    if (choice.command == nullptr) take_level(choice.reply);  // no level: the default
    ShowSecurityProtection(board, protection);
  }
}

void TimesOnQuestion(core::Board& board, ExpelProtection& protection) {
  auto take_times = [&](const io::Reply& reply) {
    protection.times_on = core::Clamp(reply.value, 2, 99, 0);
  };
  const io::Menu menu{
      "TIMES ON",
      {
          io::Command::Number("Enter number of times on to protect (2 - 99)", take_times),
          {"Unprotect", [&](auto&) { protection.times_on = 0; }},
          {"View", {}, Role::kDefault},  // the protection as it stands
          {"Quit", {}, Role::kQuit},
      },
      3};
  for (;;) {
    const io::MenuChoice choice = io::RunMenu(board, menu);
    if (choice.quit()) return;
    if (choice.command == nullptr) take_times(choice.reply);  // no number: unprotected
    io::Out(board, "");
    if (protection.times_on == 0) {
      io::Out(board, "No users are protected by number of times on~n");
    } else {
      io::Out(board, "Users who have called [" + BlankNum(protection.times_on) +
                         " ] or more times are protected from expelling~n");
    }
  }
}

void LockoutQuestion(core::Board& board, ExpelProtection& protection) {
  protection.lockouts = io::YesNo(board, "Protect locked-out users");
  io::Out(board, "");
  io::Out(board, std::string("Locked-out users are") + (protection.lockouts ? "" : " not") +
                     " protected from expelling~n");
}

void ProtectMenu(core::Board& board, ExpelProtection& protection) {
  bool leave = false;
  const io::Menu menu{
      "PROTECT",
      {
          {"Security", [&](auto&) { SecurityQuestion(board, protection); }, Role::kDefault},
          {"Times on", [&](auto&) { TimesOnQuestion(board, protection); }},
          {"Lockouts", [&](auto&) { LockoutQuestion(board, protection); }},
          {"Quit", [&](auto&) { leave = true; }, Role::kQuit},
      }};
  while (!leave) io::RunMenu(board, menu);
}

void ExpelUsers(core::Board& board, UserFile& file) {
  ExpelProtection protection;
  const io::Menu menu{
      "EXPEL",
      {
          io::Command::Number("Enter last-on date to begin at (MM-DD-YY)", {}),
          {"Protect", [&](auto&) { ProtectMenu(board, protection); }, Role::kDefault},
          {"List", [&](auto&) { ListUsers(board, file.log()); }},
          {"Quit", {}, Role::kQuit},
      },
      9};
  for (;;) {
    const io::MenuChoice choice = io::RunMenu(board, menu);
    if (choice.quit()) return;
    // Listed or protected: the menu again; any other answer is the date.
    if (choice.command != nullptr && !choice.command->number) continue;
    const io::Reply& reply = choice.reply;
    const std::optional<std::string> date = io::CheckDate(board, reply.typed);
    if (!date) continue;

    io::Out(board, "");
    io::Out(board, "     Expel users who haven't called since:  " + *date);
    io::Out(board, "Protect users at and above security level: " + BlankNum(protection.level));
    if (protection.times_on == 0) {
      io::Out(board, "      Protect users by number of times on:  NO");
    } else {
      io::Out(board, "   Protect users who have called at least: " + BlankNum(protection.times_on) +
                         " times");
    }
    io::Out(board, std::string("                 Protect locked-out users:  ") +
                       (protection.lockouts ? "YES" : "NO"));
    if (!io::YesNo(board, "Is this correct")) continue;

    io::Out(board, "");
    io::Out(board, "Expelling users...~;");
    int expelled = 0;
    RecordPass(board, file, [&](core::UserRecord& user) {
      if (!ShouldExpel(user, *date, protection)) return false;
      user.deleted = -1;
      ++expelled;
      return true;
    });
    io::Out(board, NumStr(expelled) + " user(s) expelled~n");
  }
}

void UnexpelUsers(core::Board& board, UserFile& file) {
  if (!io::YesNo(board, "Unexpel users")) return;
  io::Out(board, "");
  io::Out(board, "Unexpelling users...~;");
  int unexpelled = 0;
  RecordPass(board, file, [&](core::UserRecord& user) {
    if (user.deleted == 0) return false;
    user.deleted = 0;
    ++unexpelled;
    return true;
  });
  io::Out(board, NumStr(unexpelled) + " user(s) unexpelled~n");
}

void ResetRatios(core::Board& board, UserFile& file) {
  if (!io::YesNo(board, "Reset all DL/UL ratios to 1:1")) return;
  io::Out(board, "");
  io::Out(board, "Resetting ratios...~;");
  int reset = 0;
  RecordPass(board, file, [&](core::UserRecord& user) {
    if (user.downloads == 0 && user.uploads == 0) return false;
    user.downloads = user.uploads = 0;
    ++reset;
    return true;
  });
  io::Out(board, NumStr(reset) + " DL/UL ratio(s) reset~n");
}

void MassLevelChange(core::Board& board, UserFile& file) {
  for (;;) {
    io::Out(board, "");
    io::Out(board, "LEVELS");
    const LevelAnswer access_search = AskLevel(board, LevelKind::kAccess, "search for");
    if (!access_search.has_level()) return;
    const LevelAnswer access_replace = AskLevel(board, LevelKind::kAccess, "replace with");
    if (!access_replace.has_level()) continue;
    const LevelAnswer security_search = AskLevel(board, LevelKind::kSecurity, "search for");
    if (!security_search.has_level()) continue;
    const LevelAnswer security_replace = AskLevel(board, LevelKind::kSecurity, "replace with");
    if (!security_replace.has_level()) continue;

    io::Out(board, "");
    io::Out(board, "    Search for ACCESS level: " + BlankNum(access_search.level));
    io::Out(board, "  Replace with ACCESS level: " + BlankNum(access_replace.level));
    io::Out(board, "");
    io::Out(board, "  Search for SECURITY level: " + BlankNum(security_search.level));
    io::Out(board, "Replace with SECURITY level: " + BlankNum(security_replace.level));
    if (!io::YesNo(board, "Is this correct")) continue;

    io::Out(board, "");
    io::Out(board, "Replacing levels...~;");
    int access_changes = 0, security_changes = 0, updated = 0;
    RecordPass(board, file, [&](core::UserRecord& user) {
      bool changed = false;
      if (user.access_level == access_search.level && user.access_level != access_replace.level) {
        user.access_level = static_cast<std::int16_t>(access_replace.level);
        ++access_changes;
        changed = true;
      }
      if (user.security_level == security_search.level &&
          user.security_level != security_replace.level) {
        user.security_level = static_cast<std::int16_t>(security_replace.level);
        ++security_changes;
        changed = true;
      }
      if (changed) ++updated;
      return changed;
    });
    io::Out(board, NumStr(access_changes) + " access level(s) replaced~n");
    io::Out(board, NumStr(security_changes) + " security level(s) replaced~n");
    io::Out(board, NumStr(updated) + " user record(s) updated~n");
  }
}

}  // namespace

bool ShouldExpel(const core::UserRecord& user, std::string_view expel_date,
                 const ExpelProtection& protection) {
  if (user.deleted != 0) return false;
  if (text::DateOnOrAfter(user.last_on_date, expel_date)) return false;
  if (user.security_level >= protection.level) return false;
  if (protection.times_on != 0 && user.times_on >= protection.times_on) return false;
  return user.access_level != 0 || !protection.lockouts;
}

std::optional<SelectedLevel> SelectLevel(core::Board& board) {
  LevelKind kind = last_selected_kind;
  const io::Menu menu{"LEVELS",
                      {
                          {"Security", [&](auto&) { kind = LevelKind::kSecurity; }, Role::kDefault},
                          {"Access", [&](auto&) { kind = LevelKind::kAccess; }},
                          {"Quit", {}, Role::kQuit},
                      },
                      4};
  for (;;) {
    kind = last_selected_kind;  // any other answer: the kind chosen last
    if (io::RunMenu(board, menu).quit()) return std::nullopt;
    last_selected_kind = kind;
    const LevelAnswer answer = AskLevel(board, kind, "list");
    if (answer.outcome == LevelAnswer::kEscape) continue;
    if (answer.outcome == LevelAnswer::kQuit) return std::nullopt;
    io::Out(board, "");
    io::Out(board, "Listing " + KindName(kind) + " level" + BlankNum(answer.level) + " users~n");
    return SelectedLevel{kind, answer.level};
  }
}

void MassMenu(core::Board& board, UserFile& file) {
  bool leave = false;
  const io::Menu menu{"MASS",
                      {
                          {"Expel", [&](auto&) { ExpelUsers(board, file); }, Role::kDefault},
                          {"Unexpel", [&](auto&) { UnexpelUsers(board, file); }},
                          {"Levels", [&](auto&) { MassLevelChange(board, file); }},
                          {"Ratios", [&](auto&) { ResetRatios(board, file); }},
                          {"Quit", [&](auto&) { leave = true; }, Role::kQuit},
                      }};
  while (!leave) io::RunMenu(board, menu);
}

}  // namespace users
