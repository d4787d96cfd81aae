// The MASS operations of the USERS editor, each one pass over the open
// USER.LOG that writes the records it changes one by one: EXPEL (with its
// PROTECT list), UNEXPEL, the LEVELS change and the DL/UL ratio reset; and
// the LEVELS selection that LIST uses.
#pragma once

#include <optional>
#include <string_view>

#include "users/user_file.h"

namespace core {
struct Board;
}

namespace users {

enum class LevelKind { kAccess, kSecurity };

void MassMenu(core::Board& board, UserFile& file);

// The EXPEL protections, set to these defaults each time EXPEL is entered.
struct ExpelProtection {
  int level = 995;        // SecurityLevel at and above it is never expelled (1-999)
  int times_on = 0;       // 0, or TimesOn at and above it is never expelled (2-99)
  bool lockouts = false;  // locked-out users (AccessLevel 0) are never expelled
};

// The record is to be expelled: active, last on before `expel_date`
// (MM-DD-YY, its year read with the board's century window) and protected
// by none of the protections.
bool ShouldExpel(const core::UserRecord& user, std::string_view expel_date,
                 const ExpelProtection& protection);

struct SelectedLevel {
  LevelKind kind = LevelKind::kSecurity;
  int level = 0;
};

// The LEVELS selection: a kind and a level, or none when the SysOp quit.
std::optional<SelectedLevel> SelectLevel(core::Board& board);

}  // namespace users
