#include "messages/messages_menu.h"

#include "core/board.h"
#include "io/display_file.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "io/safe_file_name.h"
#include "lists/numbered_list.h"
#include "logs/node_log.h"
#include "messages/current_group.h"
#include "messages/editor.h"
#include "messages/reading.h"
#include "text/text.h"

namespace messages {

using core::Board;

namespace {

// GROUP_FILENAME= names the group's files by its first eight characters.
constexpr std::size_t kGroupFileKept = 8;

// The group list's line under a group a message network carries; empty for
// any other.
std::string NetworkMark(const Board& board, std::string_view file_name) {
  std::string name(file_name.substr(0, kGroupFileKept));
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

std::optional<lists::Listed> SelectGroup(Board& board, int selection) {
  lists::NumberedList list;
  list.keys = {"group", "END_OF_GROUPS=", "GROUP_SECURITY=", "GROUP_PASSWORD=", "GROUP_NAME="};
  list.text_key = "GROUP_TEXT=";
  list.value_key = "GROUP_FILENAME=";
  list.noun = "GROUP";
  list.listed_as = "GROUP";
  list.start_level = board.settings.new_user_security;
  list.counted_lines = 3;
  list.numbered_before = 1;  // MAIN, shown and picked without a scan
  list.password_failures = &board.messages.password_failures;
  list.value_note = [&](std::string_view value) { return NetworkMark(board, value); };
  if (selection == 0) {
    io::Out(board, "");
    io::Out(board, "Current GROUP is " + text::Upper(board.messages.group));
    io::Out(board, "");
    io::Out(board, "  1.  MAIN Group");
    io::PollKey(board, true);
    lists::ShowList(board, list);
    return std::nullopt;
  }
  std::optional<lists::Listed> group;
  if (selection == 1) {
    group = lists::Listed{1, "MAIN", "main"};
    OpenGroup(board, group->value);
  } else {
    io::PollKey(board, true);
    group = lists::Pick(board, list, selection);
    if (group) {
      group->value = group->value.substr(0, kGroupFileKept);
      io::SafeFileName(group->value, "");
      if (!EnterGroupFiles(board, group->value)) group.reset();
    }
  }
  if (!group) {
    lists::SayNotAvailable(board, list, selection);
    return std::nullopt;
  }
  lists::SayChanged(board, list, group->value);
  return group;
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
