// What the message base keeps for the run (one run serves one call): the
// current group and its open files, the working pointer record and the marks
// of the menus that log once per group (written by messages/).
#pragma once

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The open header and text files of the current group: the message base's
// own (messages/group_files.h), held here by pointer only.
namespace messages {
class Group;
}

namespace core {

struct PointerPosition {
  int position = 0;        // the record the last lookup stopped at
  bool found = false;      // that record is the caller's
  std::string visit_date;  // the working record's VisitDate
  std::int32_t last_read = 0;
};

// The groups a message network carries, as NETWORK.INI names them (set at
// start-up; empty when the board is in no network): the To: prompt takes a
// remote address in them and the group list says which they are.
struct NetworkGroups {
  std::string netmail;                                    // group file name; empty: none
  std::vector<std::pair<std::string, std::string>> echo;  // group file name, area tag

  // The area tag of an echo group, or nullptr; names compared case-blind.
  const std::string* TagOf(std::string_view group) const {
    for (const auto& [name, tag] : echo) {
      if (Same(name, group)) return &tag;
    }
    return nullptr;
  }
  bool IsNetmail(std::string_view group) const { return !netmail.empty() && Same(netmail, group); }
  bool Carries(std::string_view group) const { return IsNetmail(group) || TagOf(group) != nullptr; }

 private:
  static bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(a[i])) !=
          std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    }
    return true;
  }
};

struct MessageState {
  std::string group = "main";              // the current group's file name
  std::shared_ptr<messages::Group> files;  // open while the group is current
  PointerPosition pointer;
  // The caller's mail-waiting notice as it was last shown to him: its length
  // in bytes, -1 before it was. The log-off deletes only what he has seen.
  std::int64_t mail_shown_length = -1;
  bool menu_entered = false;  // messages.blt shown, "Current GROUP is MAIN" logged
  bool include_hint_shown = false;
  int password_failures = 0;        // wrong group passwords in a row
  std::string search_logged_group;  // the MARKED search's last NODE.LOG group
  std::string thread_logged_group;  // the THREAD menu's
  NetworkGroups network;
};

}  // namespace core
