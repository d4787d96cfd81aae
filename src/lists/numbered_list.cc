#include "lists/numbered_list.h"

#include "core/board.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "logs/node_log.h"
#include "rights/access.h"
#include "text/text.h"

namespace lists {

namespace {

constexpr std::size_t kTextShown = 50;
constexpr int kHighestNumber = 999;
constexpr int kPassesPasswords = 998;  // CoSysOps and the SysOp

int NextNumber(int number) { return number >= kHighestNumber ? 1 : number + 1; }

// A number as the list shows it: right-aligned in 3 columns with its sign
// position, so 7 is "  7" and 123 is "123".
std::string ListNumber(int number) {
  const std::string text = "   " + text::BlankNum(number);
  return text.substr(text.size() - 3);
}

// Reads the list from the start with the level in force at the start level,
// handing on the lines the caller's level admits, until the list ends, the
// caller aborts or `each` returns false. `keys` holds what the last poll
// left; the More prompts of `each` keep it up to date as well.
void Scan(core::Board& board, const NumberedList& list, io::Keys& keys,
          const std::function<bool(const config::ListLine&)>& each) {
  const bool levels = !list.keys.security.empty();
  config::ReadRecordList(board, list.keys, list.start_level, [&](const config::ListLine& at) {
    keys = io::PollKey(board, false);
    if (keys.abort) return false;
    if (levels && !rights::HasLevel(board, rights::LevelTest::kMenu, at.level)) return true;
    return each(at);
  });
}

// "FILES_PASSWORD=" names the password as "files_password".
std::string_view PasswordKind(const NumberedList& list) {
  std::string_view kind = list.keys.password;
  if (!kind.empty() && kind.back() == '=') kind.remove_suffix(1);
  return kind;
}

}  // namespace

void ShowList(core::Board& board, const NumberedList& list) {
  int counter = list.counted_lines;
  int number = list.numbered_before;
  bool listed = false;
  io::Keys keys;  // what the last poll or More prompt left
  Scan(board, list, keys, [&](const config::ListLine& at) {
    const std::string& key = at.line.key;
    if (key == list.text_key) {
      io::Out(board, at.line.value.substr(0, kTextShown));
      keys = io::MorePrompt(board, counter, false);
    } else if (key == list.keys.name) {
      number = NextNumber(number);
      if (!listed && list.numbered_before == 0) io::Out(board, "");
      listed = true;
      io::Out(board, ListNumber(number) + ".  " + at.name);
      keys = io::MorePrompt(board, counter, false);
    } else if (key == list.value_key && list.value_note) {
      if (const std::string note = list.value_note(at.line.value); !note.empty()) {
        io::Out(board, note);
        keys = io::MorePrompt(board, counter, false);
      }
    }
    return true;
  });
  if (!listed && !keys.abort && !list.none_text.empty()) {
    io::Out(board, "");
    io::Out(board, list.none_text);
    return;
  }
  counter += 4;
  io::MorePrompt(board, counter, false);
  logs::WriteNodeLog(board, "Displayed " + std::string(list.listed_as) + " list");
}

std::optional<Listed> Pick(core::Board& board, const NumberedList& list, int number,
                           Protected protected_entries) {
  int counted = list.numbered_before;
  int wanted = number;
  std::optional<Listed> picked;
  io::Keys keys;
  Scan(board, list, keys, [&](const config::ListLine& at) {
    if (at.line.key != list.value_key) return true;
    counted = NextNumber(counted);
    if (counted != wanted) return true;
    if (!at.password.empty() &&
        !rights::HasLevel(board, rights::LevelTest::kPlain, kPassesPasswords)) {
      if (protected_entries == Protected::kPassOver) {
        wanted = NextNumber(wanted);
        return true;
      }
      if (!rights::PasswordGate(board, PasswordKind(list), at.name, text::Lower(list.noun),
                                at.password, *list.password_failures)) {
        return false;
      }
    }
    picked = Listed{counted, at.name, at.line.value};
    return false;
  });
  return picked;
}

void SayNotAvailable(core::Board& board, const NumberedList& list, int number) {
  io::Out(board, "");
  io::Out(board, std::string(list.noun) + " [" + text::BlankNum(number) + " ] is not available~n");
}

void SayChanged(core::Board& board, const NumberedList& list, std::string_view to) {
  io::Out(board, "");
  io::Out(board, std::string(list.noun) + " changed to " + text::Upper(to) + "~n");
}

void LogSelected(core::Board& board, const NumberedList& list, std::string_view name) {
  logs::WriteNodeLog(board, "Selected " + text::Upper(name) + " " + text::Lower(list.noun));
}

}  // namespace lists
