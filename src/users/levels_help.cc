#include "users/levels_help.h"

#include <initializer_list>

#include "core/board.h"
#include "io/output.h"

namespace users {

namespace {

void ShowLines(core::Board& board, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) io::Out(board, line);
}

}  // namespace

void ShowLevelsHelp(core::Board& board, std::string_view kind) {
  if (kind == "a") {
    ShowLines(board,
              {
                  "",
                  "=============",
                  "ACCESS LEVELS",
                  "=============",
                  "",
                  "Session time limits from 0 to 1440 minutes per day",
                  "   Any number from 0 through 1440 is acceptable",
                  "",
                  "Examples:",
                  "",
                  "   0 = Locks out user",
                  "  15 = 15 minutes",
                  "  30 = 30 minutes",
                  "  60 = 60 minutes",
                  "1440 = 1440 minutes (24 Hours - Generally granted to SysOps and CoSysOps)",
              });
  } else if (kind == "s") {
    ShowLines(board,
              {
                  "",
                  "===============",
                  "SECURITY LEVELS",
                  "===============",
                  "",
                  "  0-899 = Normal users (Normal privileges)",
                  "900-994 = Ratio-free users (No DL/UL ratio imposed)",
                  "    995 = Visiting SysOp (No DL/UL ratio imposed)",
                  "    996 = Preferred user (No DL/UL ratio imposed)",
                  "    997 = Super user (No DL/UL ratio imposed, can read private messages)",
                  "    998 = CoSysOp (All SysOp privileges except User Editor and DOS access)",
                  "    999 = SysOp (Not subject to security level restrictions, not subject to",
                  "          GROUP or AREA password protection, can read/delete/undelete all",
                  "          messages, can access the Users Editor, can drop to DOS)",
              });
  }
}

}  // namespace users
