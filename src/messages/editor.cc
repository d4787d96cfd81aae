#include "messages/editor.h"

#include <algorithm>
#include <optional>

#include "core/board.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "io/safe_file_name.h"
#include "logs/node_log.h"
#include "messages/current_group.h"
#include "messages/reading.h"
#include "messages/sending.h"
#include "rights/access.h"
#include "store/text_file.h"
#include "text/text.h"

namespace messages {

using core::Board;

namespace {

int Count(const Draft& draft) { return static_cast<int>(draft.lines.size()); }
int Level(Board& board) { return board.call.user.security_level; }

void Say(Board& board, std::string_view text) {
  io::Out(board, "");
  io::Out(board, text);
}

void RangeMessage(Board& board, int first, int last) {
  Say(board, "Lines range from" + text::BlankNum(first) + " to" + text::BlankNum(last));
}

// A name that would reach outside the board directory.
bool LeavesBoardDirectory(std::string_view name) {
  if (name.find("..") != std::string_view::npos) return true;
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return true;
  return name.size() >= 2 && name[1] == ':';
}

// The "/INCLUDE:" line of a SysOp or CoSysOp, typed as the last line.
void IncludeFile(Board& board, Draft& draft, const std::string& typed) {
  std::string shown_name = text::Trim(typed.substr(typed.find(':') + 1));
  const bool outside = LeavesBoardDirectory(shown_name);
  std::string name = shown_name;
  io::SafeFileName(name, ".");
  if (text::Lower(name).find(".inc") == std::string::npos) {
    name += ".INC";
    shown_name += ".INC";
  }
  if (outside || !store::FileExists(board, name)) {
    Say(board, "INCLUDE file [ " + Shown(shown_name) + " ] is not available~n");
    draft.lines.back().clear();
    return;
  }
  Say(board, "Loading file...~;");
  platform::TextFile file = store::OpenTextFile(board, name, store::OpenMode::kInput);
  draft.lines.pop_back();
  int included = 0;
  std::string line;
  while (Count(draft) < draft.max_lines && file.is_open() && file.ReadLine(line)) {
    io::Out(board, ".~;");
    if (line.find('~') != std::string::npos) continue;
    draft.lines.push_back(line.substr(0, kTextSize));
    ++included;
  }
  file.Close();
  io::Out(board, "");
  io::Out(board, "");
  io::Out(board, text::NumStr(included) + " line(s) included");
  logs::WriteNodeLog(board, "INCLUDE file [ " + name + " ] loaded");
}

// Asks for a line number in first .. last: 0 when the caller quits.
int AskLineNumber(Board& board, const Draft& draft, std::string_view request, int first) {
  for (;;) {
    Say(board, std::string(request) + "List (CR), Quit (ESC)~:");
    const io::Reply reply = io::PromptInput(board, 4);
    if (reply.abort || reply.Is("q")) return 0;
    if (reply.cr || reply.Is("l")) {
      ListLines(board, draft, 1, Count(draft), true, false);
      continue;
    }
    if (reply.value < first || reply.value > Count(draft)) {
      RangeMessage(board, first, Count(draft));
      continue;
    }
    return reply.value;
  }
}

void AppendLines(Board& board, Draft& draft) {
  if (Count(draft) == draft.max_lines) {
    Say(board, "Can't ADD text - Message space is FULL");
    return;
  }
  EnterLines(board, draft);
}

}  // namespace

std::string Ruler(int tab_setting) {
  std::string ruler(kTextSize, '-');
  if (tab_setting > 0) {
    for (int column = 1 + tab_setting; column <= kTextSize; column += tab_setting) {
      ruler[static_cast<std::size_t>(column - 1)] = '+';
    }
  }
  ruler.front() = 'L';
  ruler.back() = 'R';
  return ruler;
}

bool WriteMessage(Board& board, Draft draft) {
  if (!rights::HasLevel(board, rights::LevelTest::kPlain, board.settings.security_to_write)) {
    Say(board, "Can't WRITE message - Your security level isn't high enough~n");
    return false;
  }
  if (draft.to_name.empty()) {
    if (!ToPrompt(board, draft) || !SubjectPrompt(board, draft)) return false;
  }
  draft.max_lines = board.settings.message_lines;
  draft.lines.clear();
  EnterLines(board, draft);
  if (draft.lines.empty()) return false;
  WriteMenu(board, draft);
  return draft.sent;
}

void EnterLines(Board& board, Draft& draft) {
  Say(board, "ENTER YOUR MESSAGE - Press ESC when finished");
  const int level = Level(board);
  if ((level == 998 || level == 999) && !board.messages.include_hint_shown &&
      board.call.last_on != "Today") {
    board.messages.include_hint_shown = true;
    Say(board, std::string(level == 999 ? "SysOp" : "CoSysOp") +
                   ":  Use /INCLUDE:filename[.INC] to load text files");
  }
  if (!draft.lines.empty()) {
    Say(board,
        "Available message space: " + text::NumStr(draft.max_lines - Count(draft)) + " line(s)");
  }
  Say(board, Ruler(board.call.user.tab_setting));
  io::Out(board, "");
  bool aborted = false;
  do {
    draft.lines.emplace_back();
    const int count = Count(draft);
    if (count == draft.max_lines - 4) io::Out(board, "(5 LINES LEFT)");
    if (count == draft.max_lines) io::Out(board, "(LAST LINE)");
    bool wrap = true;
    const io::Reply reply = io::PromptInput(board, kTextSize, wrap);
    aborted = reply.abort;
    if (level >= 998 && reply.answer.find("/include:") != std::string::npos) {
      IncludeFile(board, draft, reply.typed);
    } else {
      draft.lines.back() = reply.typed;
    }
  } while (Count(draft) < draft.max_lines && !aborted);
  if (!draft.lines.empty() && draft.lines.back().empty()) draft.lines.pop_back();
  // A word carried from the last line has no line left to go to; it must not
  // turn up as the start of the WRITE menu's answer.
  board.input.carry.clear();
}

void ListLines(Board& board, const Draft& draft, int first, int last, bool numbered, bool ask) {
  if (draft.lines.empty()) {
    Say(board, "Can't LIST message - Message space is EMPTY");
    return;
  }
  using Role = io::Command::Role;
  const io::Menu menu{"LIST",
                      {
                          {"Un-numbered", [&](auto&) { numbered = false; }, Role::kDefault},
                          {"Numbered", [&](auto&) { numbered = true; }},
                          io::Command::Number("#", [&](const io::Reply& r) { first = r.value; }),
                          {"Quit", {}, Role::kQuit},
                      },
                      4};
  for (;;) {
    if (ask) {
      first = 1;
      const io::MenuChoice choice = io::RunMenu(board, menu);
      if (choice.quit()) return;
      // Any number outside the message, a negative one too, is out of range.
      const int number = choice.reply.value;
      if (number != 0 && (number < 1 || number > Count(draft))) {
        RangeMessage(board, 1, Count(draft));
        continue;
      }
      if (choice.command == nullptr) continue;
    }
    io::Out(board, "");
    io::PollKey(board, true);
    int counter = 0;
    for (int i = first; i <= last; ++i) {
      if (io::PollKey(board, false).abort) break;
      const std::string& line = draft.lines[static_cast<std::size_t>(i - 1)];
      io::Out(board,
              numbered ? text::RightJustify(text::NumStr(i), 3) + ":  " + Shown(line.substr(0, 74))
                       : Shown(line));
      io::AddOnLast(i, last, counter, 4);
      if (io::MorePrompt(board, counter, false).abort) break;
    }
    if (!ask) return;
  }
}

void InsertLines(Board& board, Draft& draft) {
  if (draft.lines.empty()) return Say(board, "Can't INSERT text - Message space is EMPTY");
  if (Count(draft) >= draft.max_lines)
    return Say(board, "Can't INSERT text - Message space is FULL");
  const io::Picker picker{"INSERT", "Insert before which line number", 4,
                          [&] { ListLines(board, draft, 1, Count(draft), true, false); },
                          [&](const io::Reply& reply) {
                            if (reply.value < 1 || reply.value > Count(draft)) {
                              RangeMessage(board, 1, Count(draft));
                              return false;
                            }
                            const int old_count = Count(draft);
                            EnterLines(board, draft);
                            const int added = Count(draft) - old_count;
                            auto at = draft.lines.begin() + (reply.value - 1);
                            std::rotate(at, draft.lines.begin() + old_count, draft.lines.end());
                            Say(board, text::NumStr(added) + " line(s) inserted");
                            // Another insertion while there is text and room for it.
                            return draft.lines.empty() || Count(draft) >= draft.max_lines;
                          }};
  io::RunPicker(board, picker);
}

void DeleteLines(Board& board, Draft& draft) {
  if (draft.lines.empty()) return Say(board, "Can't DELETE text - Message space is EMPTY");
  using Role = io::Command::Role;
  bool block = false;
  bool listed = false;
  const io::Menu menu{"DELETE",
                      {
                          {"Single line", {}},
                          {"Block", [&](auto&) { block = true; }},
                          io::Command::Number("#", {}),
                          {"List",
                           [&](auto&) {
                             ListLines(board, draft, 1, Count(draft), true, false);
                             listed = true;
                           },
                           Role::kDefault},
                          {"Quit", {}, Role::kQuit},
                      },
                      4};
  while (!draft.lines.empty()) {
    block = listed = false;
    const io::MenuChoice choice = io::RunMenu(board, menu);
    if (choice.quit()) return;
    if (listed) continue;
    const io::Reply& reply = choice.reply;
    block = block || reply.Is("sb");  // "sb" answers Block as well
    if (!block && choice.command == nullptr) continue;
    int first = 0;
    if (!block && reply.value > 0) {
      if (reply.value > Count(draft)) {
        RangeMessage(board, 1, Count(draft));
        continue;
      }
      first = reply.value;
    } else {
      first = AskLineNumber(
          board, draft,
          block ? "Enter FIRST line number to delete, " : "Enter line number to delete, ", 1);
    }
    if (first == 0) continue;
    const int last =
        block ? AskLineNumber(board, draft, "Enter LAST line number to delete, ", first) : first;
    if (last == 0) continue;
    ListLines(board, draft, first, last, true, false);
    if (io::YesNo(board, "Delete this")) {
      draft.lines.erase(draft.lines.begin() + (first - 1), draft.lines.begin() + last);
      Say(board, text::NumStr(last - first + 1) + " line(s) deleted");
    } else {
      Say(board, "Deletion cancelled");
    }
  }
}

namespace {

// The text that replaces the search text; nothing when the caller quits.
std::optional<std::string> AskReplacement(Board& board, const Draft& draft) {
  for (;;) {
    Say(board, "Enter text to replace with, List (CR), Quit (ESC)~:");
    const io::Reply reply = io::PromptInput(board, 76);
    if (reply.abort || reply.Is("q")) return std::nullopt;
    if (reply.cr || reply.Is("l")) {
      ListLines(board, draft, 1, Count(draft), false, true);
      continue;
    }
    return reply.typed;
  }
}

// Each match of `wanted` shown and replaced when the caller says so, then
// the count of both; the abort key ends the walk.
void ReplaceMatches(Board& board, Draft& draft, const std::string& wanted,
                    const std::string& replacement) {
  const bool case_sensitive = io::YesNo(board, "Make search case sensitive");
  auto fold = [&](const std::string& text) { return case_sensitive ? text : text::Upper(text); };
  int found = 0, replaced = 0;
  bool stopped = false;
  for (int i = 1; i <= Count(draft) && !stopped; ++i) {
    std::string& line = draft.lines[static_cast<std::size_t>(i - 1)];
    std::size_t column = 0;
    for (;;) {
      const std::size_t at = fold(line).find(fold(wanted), column);
      if (at == std::string::npos) break;
      ++found;
      column = at + 1;
      Say(board, "Match found in line" + text::BlankNum(i) + ":");
      io::Out(board, "");
      io::Out(board, Shown(line));
      io::Out(board, std::string(at, ' ') + "~;");
      io::Out(board, std::string(wanted.size(), '*'));
      const io::Reply answer = io::YesNoReply(board, "Replace");
      if (answer.abort) {
        stopped = true;
        break;
      }
      if (!answer.Is("y")) continue;
      std::string changed = line.substr(0, at) + replacement + line.substr(at + wanted.size());
      if (changed.size() > static_cast<std::size_t>(kTextSize)) {
        Say(board, "Can't REPLACE text - Line would exceed 78 character maximum");
        continue;
      }
      line = std::move(changed);
      ++replaced;
    }
  }
  Say(board, text::NumStr(found) + " string(s) found");
  io::Out(board, text::NumStr(replaced) + " string(s) replaced");
}

}  // namespace

void EditLines(Board& board, Draft& draft) {
  if (draft.lines.empty()) return Say(board, "Can't EDIT text - Message space is EMPTY");
  const io::Picker picker{
      "EDIT", "Enter text to search for", 76,
      [&] { ListLines(board, draft, 1, Count(draft), false, true); },
      [&](const io::Reply& search) {
        if (const std::optional<std::string> replacement = AskReplacement(board, draft)) {
          ReplaceMatches(board, draft, search.typed, *replacement);
        }
        return false;  // the next search until the caller quits
      }};
  io::RunPicker(board, picker);
}

void WriteMenu(Board& board, Draft& draft) {
  logs::WriteNodeLog(board, "Composed message to " + text::Upper(Shown(draft.to_name)));
  using Role = io::Command::Role;
  bool leave = false;
  while (!leave) {
    const io::Menu menu{
        "WRITE",
        {
            {"Send",
             [&](auto&) {
               SendMessage(board, draft);
               leave = draft.sent;
             },
             Role::kDefault},
            {"List", [&](auto&) { ListLines(board, draft, 1, Count(draft), false, true); }},
            {"Edit", [&](auto&) { EditLines(board, draft); }},
            {"Insert", [&](auto&) { InsertLines(board, draft); }},
            {"Delete", [&](auto&) { DeleteLines(board, draft); }},
            {"Add", [&](auto&) { AppendLines(board, draft); }},
            {draft.is_private ? "Public" : "Private", [&](auto&) { TogglePrivate(board, draft); },
             Role::kPlain, "p"},
            {"Remind",
             [&](auto&) {
               if (draft.reply_to == 0) {
                 Say(board, "Can't REMIND unless your message is a REPLY to another message");
               } else {
                 std::int32_t number = draft.reply_to;
                 bool nonstop = false;
                 ShowMessage(board, number, false, nonstop);
               }
             }},
            {"Quit",
             [&](auto&) {
               if (io::YesNo(board, "Discard message")) {
                 logs::WriteNodeLog(board, "Discarded message");
                 leave = true;
               }
             },
             Role::kQuit},
        }};
    io::RunMenu(board, menu);
  }
}

}  // namespace messages
