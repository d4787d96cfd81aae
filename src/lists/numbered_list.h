// The numbered lists of GROUP.INI, FILES.INI, DOORS.INI and PROTOCOL.INI as a
// caller meets them: the list shown with the entries his level admits,
// numbered for him alone, and the entry he picks by its number, behind the
// password in force.
//
// Each list has two numbered keys: its name key (FILES_AREA=) is numbered
// when the list is shown, its value key (FILES_PATH=) when an entry is
// picked, so the two agree when every entry has one of each. An entry counts
// only when the caller passes the menu level test for the level in force (a
// list without a security key admits everybody); after 999 the count starts
// again at 1. Every scan polls the keys before each line and stops when the
// caller aborts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/record_list.h"

namespace core {
struct Board;
}

namespace lists {

struct NumberedList {
  config::RecordListKeys keys;  // the file, its end, the security, password and name keys
  std::string_view text_key;    // "FILES_TEXT=": a free line of the list
  std::string_view value_key;   // "FILES_PATH=": the line numbered when picking
  std::string_view noun;        // "AREA": "AREA [ 7 ] is not available~n", "AREA changed to"
  std::string_view listed_as;   // "AREA": NODE.LOG's "Displayed AREA list"
  std::string_view none_text;   // "No AREAS available~n"; empty: the list never says so
  int start_level = 0;          // the level in force when a scan begins
  int counted_lines = 0;        // the More prompt's line count when the list begins
  int numbered_before = 0;      // numbers shown above the list by its caller (MAIN is group 1)
  // The wrong passwords in a row at this list's entries (three end the call);
  // needed when the list has a password key. A password in force is asked
  // as the key names it ("Requested FILES_PASSWORD for access to:") and as
  // the noun does ("This AREA is PASSWORD PROTECTED"); CoSysOps and the
  // SysOp pass without it.
  int* password_failures = nullptr;
  // A line shown under an entry's value line in the list; empty: none.
  std::function<std::string(std::string_view value)> value_note;
};

// The entry picked: its number, the name in force at its value line, and
// that line's value.
struct Listed {
  int number = 0;
  std::string name;
  std::string value;
};

// The list: its free lines and numbered names, each counted for the More
// prompt; then "No AREAS available~n" when nothing was numbered and the
// caller did not abort, or else the More prompt with four lines more and
// "Displayed AREA list" in NODE.LOG.
void ShowList(core::Board& board, const NumberedList& list);

// What a pick does with an entry behind a password: asks for it, or (the
// board's own quiet scans) passes it over and takes the next entry admitted.
enum class Protected { kAsk, kPassOver };

// Entry `number` of the list; nothing when there is none, the caller aborted
// or gave a wrong password.
std::optional<Listed> Pick(core::Board& board, const NumberedList& list, int number,
                           Protected protected_entries = Protected::kAsk);

// The three ends of a selection the caller sees or the log keeps: an empty
// line and "AREA [ 7 ] is not available~n"; an empty line and "AREA changed
// to GAMES~n"; NODE.LOG's "Selected ZMODEM protocol".
void SayNotAvailable(core::Board& board, const NumberedList& list, int number);
void SayChanged(core::Board& board, const NumberedList& list, std::string_view to);
void LogSelected(core::Board& board, const NumberedList& list, std::string_view name);

}  // namespace lists
