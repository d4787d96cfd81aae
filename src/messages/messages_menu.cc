#include "messages/messages_menu.h"

#include "config/record_list.h"
#include "core/board.h"
#include "io/display_file.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "io/safe_file_name.h"
#include "logs/node_log.h"
#include "messages/current_group.h"
#include "messages/editor.h"
#include "messages/reading.h"
#include "rights/access.h"
#include "text/text.h"

namespace messages {

using core::Board;

namespace {

constexpr config::RecordListKeys kGroupKeys{
    "group", "END_OF_GROUPS=", "GROUP_SECURITY=", "GROUP_PASSWORD=", "GROUP_NAME="};

int NextGroupNumber(int number) { return number + 1 > 999 ? 1 : number + 1; }

// The group list's line under a group a message network carries; empty for
// any other.
std::string NetworkMark(const Board& board, std::string_view file_name) {
  std::string name(file_name.substr(0, 8));
  io::SafeFileName(name, "");
  const core::NetworkGroups& network = board.messages.network;
  if (const std::string* tag = network.TagOf(name)) {
    return "      (network: echomail area " + *tag + ")";
  }
  if (network.IsNetmail(name)) return "      (network: netmail)";
  return "";
}

// Makes `name` current; on a file error the group before stays current.
bool EnterGroupFiles(Board& board, const std::string& name) {
  const std::string kept = board.messages.group;
  CloseGroupFiles(board);
  bool usable = !name.empty() && CheckHeaderFormat(board, name + ".hdr") == FormatCheck::kGood;
  if (usable) {
    try {
      OpenGroupFiles(board, name);
    } catch (const core::BoardError&) {
      usable = false;
    }
  }
  if (!usable) {
    OpenGroupFiles(board, kept);
    return false;
  }
  board.messages.group = name;
  return true;
}

}  // namespace

void OpenGroup(Board& board, std::string_view group) {
  board.messages.group = std::string(group);
  OpenGroupFiles(board, group);
}

bool SelectGroup(Board& board, int selection) {
  const bool listing = selection == 0;
  int counter = 3;
  std::string chosen;
  bool found = false;
  if (listing) {
    io::Out(board, "");
    io::Out(board, "Current GROUP is " + text::Upper(board.messages.group));
    io::Out(board, "");
    io::Out(board, "  1.  MAIN Group");
  }
  if (selection == 1) {
    found = true;
    chosen = "main";
  } else {
    int number = 1;
    io::PollKey(board, true);
    config::ReadRecordList(
        board, kGroupKeys, board.settings.new_user_security, [&](const config::ListLine& entry) {
          io::Keys keys = io::PollKey(board, false);
          if (keys.abort) return false;
          const bool admitted = rights::HasLevel(board, rights::LevelTest::kMenu, entry.level);
          const std::string& key = entry.line.key;
          const std::string& value = entry.line.value;
          if (key == "GROUP_TEXT=" && listing && admitted) {
            io::Out(board, value.substr(0, 50));
            keys = io::MorePrompt(board, counter, false);
          } else if (key == "GROUP_NAME=" && listing && admitted) {
            number = NextGroupNumber(number);
            io::Out(board, text::RightJustify(text::NumStr(number), 3) + ".  " + entry.name);
            keys = io::MorePrompt(board, counter, false);
          } else if (key == "GROUP_FILENAME=" && listing && admitted) {
            if (const std::string mark = NetworkMark(board, value); !mark.empty()) {
              io::Out(board, mark);
              keys = io::MorePrompt(board, counter, false);
            }
          } else if (key == "GROUP_FILENAME=" && !listing && admitted) {
            number = NextGroupNumber(number);
            if (number != selection) return true;
            if (!entry.password.empty() && board.call.user.security_level < 998 &&
                !rights::PasswordGate(board, "group_password", entry.name, "group", entry.password,
                                      board.messages.password_failures)) {
              return false;
            }
            std::string name = value.substr(0, 8);
            io::SafeFileName(name, "");
            found = EnterGroupFiles(board, name);
            if (found) chosen = board.messages.group;
            return false;
          }
          return !keys.abort;
        });
  }
  if (listing) {
    counter += 4;
    io::MorePrompt(board, counter, false);
    logs::WriteNodeLog(board, "Displayed GROUP list");
    return false;
  }
  io::Out(board, "");
  if (!found) {
    io::Out(board, "GROUP [" + text::BlankNum(selection) + " ] is not available~n");
    return false;
  }
  if (selection == 1) OpenGroup(board, chosen);  // a scanned group's files are open already
  io::Out(board, "GROUP changed to " + text::Upper(chosen) + "~n");
  return true;
}

void GroupsMenu(Board& board, int selection) {
  if (SelectGroup(board, selection)) return;
  const io::Picker picker{
      "GROUPS", "Enter group number", 4, [&] { SelectGroup(board, 0); },
      [&](const io::Reply& reply) { return reply.value > 0 && SelectGroup(board, reply.value); }};
  io::RunPicker(board, picker);
}

void PointersCommand(Board& board) {
  std::int32_t last_read = 0;
  VisitPointers(board, board.messages.group, 'p', last_read);
  logs::WriteNodeLog(board,
                     "Displayed " + text::Upper(board.messages.group) + " message group POINTERS");
}

void MessagesMenu(Board& board) {
  if (!board.messages.menu_entered) {
    board.messages.menu_entered = true;
    io::ShowDisplayFile(board, board.call.last_on, "messages.blt", true, 0);
    logs::WriteNodeLog(board, "Current GROUP is " + text::Upper(board.messages.group));
  }
  using Role = io::Command::Role;
  const io::Menu menu{
      "MESSAGES",
      {
          {"Read", [&](auto&) { ReadCommand(board); }, Role::kDefault},
          {"Write", [&](auto&) { WriteMessage(board, Draft{}); }, Role::kPlain, "we"},
          {"Groups", [&](auto&) { GroupsMenu(board, 0); }},
          io::Command::Number("#", [&](const io::Reply& reply) { GroupsMenu(board, reply.value); }),
          {"Search", [&](auto&) { ShowMailWaiting(board); }},
          {"Pointers", [&](auto&) { PointersCommand(board); }},
          {"Quit", {}, Role::kQuit},
      },
      4};
  while (!io::RunMenu(board, menu).quit()) {
  }
}

}  // namespace messages
