// What the message base keeps for the run (one run serves one call): the
// current group and its open files, the working pointer record and the marks
// of the menus that log once per group (written by messages/).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The open header and text files of the current group: the message base's
// own (messages/group_files.h), held here by pointer only.
namespace messages { class Group; }

namespace core {

struct PointerPosition {
  int position = 0;     // the record the last lookup stopped at
  bool found = false;   // that record is the caller's
  std::string visit_date;  // the working record's VisitDate
  std::int32_t last_read = 0;
};

struct MessageState {
  std::string group = "main";          // the current group's file name
  std::shared_ptr<messages::Group> files;  // open while the group is current
  PointerPosition pointer;
  // The caller's mail-waiting notice as it was last shown to him: its length
  // in bytes, -1 before it was. The log-off deletes only what he has seen.
  std::int64_t mail_shown_length = -1;
  bool menu_entered = false;           // messages.blt shown, "Current GROUP is MAIN" logged
  bool include_hint_shown = false;
  int password_failures = 0;           // wrong group passwords in a row
  std::string search_logged_group;     // the MARKED search's last NODE.LOG group
  std::string thread_logged_group;     // the THREAD menu's
};

}  // namespace core
