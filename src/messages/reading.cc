#include "messages/reading.h"

#include <string>

#include "core/board.h"
#include "io/display_file.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "logs/node_log.h"
#include "messages/current_group.h"
#include "messages/editor.h"
#include "rights/access.h"
#include "text/dates.h"
#include "text/text.h"

namespace messages {

using core::Board;
using Role = io::Command::Role;

namespace {

int Level(Board& board) { return board.call.user.security_level; }
std::string CallerId(Board& board) { return text::Trim(board.call.user.user_id); }

// Passed by the sender, the addressee and callers of level 997 and up.
bool PassesPrivateTest(Board& board, const MessageHeader& h) {
  const std::string id = CallerId(board);
  return h.to_id == id || h.from_id == id || Level(board) >= 997;
}

void Say(Board& board, std::string_view text) {
  io::Out(board, "");
  io::Out(board, text);
}

// A menu answer: "re" is the Reply command's second spelling.
io::MenuChoice RunMessageMenu(Board& board, const io::Menu& menu) {
  io::MenuChoice choice;
  choice.reply = io::AskMenu(board, menu.title, io::PromptLine(menu), menu.max_length);
  io::Reply chosen = choice.reply;
  if (chosen.Is("re")) chosen.answer = "r";
  choice.command = io::Choose(menu, chosen);
  if (choice.command != nullptr && choice.command->run) choice.command->run(choice.reply);
  return choice;
}

void ShowText(Board& board, const MessageHeader& h, bool& nonstop) {
  io::Out(board, "");
  int counter = 5;
  const int records = GetGroupSpan(board).text_records;
  for (int record = h.first_line; record >= 1 && record <= records; ++record) {
    if (io::PollKey(board, false).abort) {
      nonstop = false;
      return;
    }
    const std::string line = ReadTextLine(board, record);
    const bool end = IsEndOfText(line);
    if (end) {
      counter += 7;
    } else {
      io::Out(board, Shown(line));
    }
    const bool aborted = !nonstop && io::MorePrompt(board, counter, false).abort;
    if (aborted) nonstop = false;  // Abort at the More prompt
    if (end || aborted) return;
  }
}

}  // namespace

void ShowMessage(Board& board, std::int32_t& number, bool no_skip, bool& nonstop) {
  io::PollKey(board, true);
  for (;;) {
    MessageHeader h = ReadHeader(board, number);
    const GroupSpan span = GetGroupSpan(board);
    const char* hidden = nullptr;
    if (h.deleted && Level(board) < 998) {
      hidden = " is DELETED";
    } else if (h.is_private && !PassesPrivateTest(board, h)) {
      hidden = " is PRIVATE";
    }
    if (hidden != nullptr && !no_skip && span.lowest < number && number < span.highest) {
      ++number;
      continue;
    }
    if (hidden != nullptr) {
      io::Out(board, "");
      io::Out(board, "Message #" + text::BlankNum(number) + "~;");
      PositionSuffix(board, number, span);
      io::Out(board, hidden);
    } else {
      io::Out(board, "");
      if (h.to_name != h.from_name) io::Out(board, "  To:  " + Shown(h.to_name));
      io::Out(board, "From:  " + Shown(h.from_name));
      if (!h.subject.empty()) io::Out(board, "  Re:  " + Shown(h.subject));
      io::Out(board, "Date:  " + text::LongDate(h.post_date) + " (" +
                         text::WeekdayName(h.post_date) + ", " + text::ShortTime(h.post_time) +
                         ")~;");
      if (h.Received() && h.to_name != h.from_name) {
        io::Out(board, " (Received)");
      } else {
        if (h.to_id == CallerId(board) && !h.Received()) {
          const platform::ClockReading now = board.os.clock.Now();
          RewriteHeader(board, number, [&](MessageHeader& stored) {
            if (stored.Received()) return;  // received on another line meanwhile
            stored.recv_date = now.date;
            stored.recv_time = now.time;
          });
        }
        io::Out(board, "");
      }
      ShowText(board, h, nonstop);
      io::Out(board, "");
      io::Out(board, h.is_private ? "PRIVATE message #~;" : "Message #~;");
      io::Out(board, text::BlankNum(number) + "~;");
      PositionSuffix(board, number, span);
      if (h.deleted) io::Out(board, " (Deleted)~;");
      io::Out(board, ": " + text::BlankNum(h.replies) + "~;");
      io::Out(board, h.replies == 1 ? " reply" : " replies");
      if (h.reply_to > 0) io::Out(board, " A reply to message #" + text::BlankNum(h.reply_to));
    }
    if (nonstop && number < span.highest) {
      ++number;
      continue;
    }
    return;
  }
}

void ReadNext(Board& board, std::int32_t& number) {
  bool nonstop = false;
  ++number;
  ShowMessage(board, number, false, nonstop);
}

void ReadPrevious(Board& board, std::int32_t& number) {
  bool nonstop = false;
  --number;
  ShowMessage(board, number, true, nonstop);
}

void ToggleDeleted(Board& board, std::int32_t number) {
  MessageHeader h = ReadHeader(board, number);
  io::Out(board, "");
  if (h.deleted && h.from_id != CallerId(board) && Level(board) < 998) {
    io::Out(board, "Can't UNDELETE message unless it is FROM you~n");
    return;
  }
  if (!h.deleted && !PassesPrivateTest(board, h)) {
    io::Out(board, "Can't DELETE message unless it is TO or FROM you~n");
    return;
  }
  h.deleted = !h.deleted;
  RewriteHeader(board, number, [&](MessageHeader& stored) { stored.deleted = h.deleted; });
  io::Out(board, std::string(h.deleted ? "D" : "UND") + "ELETED message #" +
                     text::BlankNum(number) + "~n");
  if (h.deleted) Say(board, "Note:  SysOps and CoSysOps can read and undelete deleted messages");
}

void ReplyToMessage(Board& board, std::int32_t number) {
  const MessageHeader h = ReadHeader(board, number);
  if (!rights::HasLevel(board, rights::LevelTest::kPlain, board.settings.security_to_write)) {
    return Say(board, "Can't REPLY to message - Your security level isn't high enough~n");
  }
  if (h.deleted && Level(board) < 998) return Say(board, "Can't REPLY to DELETED messages~n");
  if (h.is_private && !PassesPrivateTest(board, h)) {
    return Say(board, "Can't REPLY to PRIVATE messages unless they are TO or FROM you~n");
  }
  Say(board, "Replying to " + text::Upper(Shown(h.from_name)));
  if (h.from_id == CallerId(board) && !io::YesNo(board, "Send a reply to yourself")) return;
  Draft draft;
  draft.is_private = h.is_private;
  draft.to_id = h.from_id.empty() ? kNoUserId : h.from_id;
  draft.to_name = h.from_name;
  draft.subject = h.subject;
  draft.reply_to = number;
  if (!WriteMessage(board, draft)) return;
  std::int32_t replied = number;
  ReadHeader(board, replied);  // the number kept within the group
  RewriteHeader(board, replied, [](MessageHeader& again) {
    if (again.replies < kMaxRecords) ++again.replies;
  });
}

void CaptureMessages(Board& board, std::int32_t& number) {
  if (!io::YesNo(board, "Capture messages")) return;
  logs::WriteNodeLog(board, "Captured messages");
  bool nonstop = true;
  ShowMessage(board, number, false, nonstop);
}

void SearchMessages(Board& board, std::int32_t& number, SearchKind kind) {
  io::Out(board, "");
  io::Out(board, "Searching for next MARKED message...~;");
  if (board.messages.search_logged_group != board.messages.group) {
    logs::WriteNodeLog(board, "Searched for MARKED message(s)");
    board.messages.search_logged_group = board.messages.group;
  }
  const std::string id = CallerId(board);
  const std::int32_t highest = GetGroupSpan(board).highest;
  std::int32_t saved = number;
  bool found = false;
  io::PollKey(board, true);
  // The search starts after the current message: on the highest there is
  // nothing further to find.
  while (number < highest) {
    if (io::PollKey(board, false).abort) break;
    io::Out(board, ".~;");
    ++number;
    const MessageHeader h = ReadHeader(board, number);
    bool match = false;
    switch (kind) {
      case SearchKind::kMarked:
        match = h.to_id == id || (h.to_id == kNoUserId && h.from_id != id);
        break;
      case SearchKind::kYours:
        match = h.to_id == id;
        break;
      case SearchKind::kFromYou:
        match = h.from_id == id;
        break;
    }
    if (match) {
      found = true;
      saved = number;
      io::Out(board, "");
      bool nonstop = false;
      ShowMessage(board, number, true, nonstop);
      break;
    }
  }
  number = saved;
  if (!found) {
    ReadHeader(board, number);
    io::Out(board, "");
    io::Out(board, "");
    io::Out(board, "No additional MARKED messages present");
  }
}

void MarkedMenu(Board& board, std::int32_t& number) {
  for (;;) {
    const bool deleted = ReadHeader(board, number).deleted;
    const io::Menu menu{
        "MARKED",
        {
            {"All", [&](auto&) { SearchMessages(board, number, SearchKind::kMarked); },
             Role::kDefault, "am"},
            {"Yours", [&](auto&) { SearchMessages(board, number, SearchKind::kYours); }},
            {"From", [&](auto&) { SearchMessages(board, number, SearchKind::kFromYou); }},
            {"Thread", [&](auto&) { ThreadMenu(board, number); }},
            {"Next", [&](auto&) { ReadNext(board, number); }, Role::kPlain, "n+*"},
            {"Last", [&](auto&) { ReadPrevious(board, number); }, Role::kPlain, "lp-"},
            {"Reply", [&](auto&) { ReplyToMessage(board, number); }},
            {"Write", [&](auto&) { WriteMessage(board, Draft{}); }, Role::kPlain, "we"},
            {deleted ? "Undelete" : "Delete", [&](auto&) { ToggleDeleted(board, number); },
             Role::kPlain, "du"},
            {"Quit", {}, Role::kQuit},
        },
        3};
    if (RunMessageMenu(board, menu).quit()) return;
  }
}

namespace {

void ThreadForward(Board& board, std::int32_t& number, std::int32_t base, std::int32_t& cursor) {
  const MessageHeader current = ReadHeader(board, number);
  if (current.replies == 0 && base == cursor) {
    return Say(board, "Can't THREAD FORWARD - Message has NO REPLIES");
  }
  Say(board, "Threading FORWARD...~;");
  const std::int32_t highest = GetGroupSpan(board).highest;
  bool found = false;
  bool aborted = false;
  io::PollKey(board, true);
  while (number < highest) {
    if (io::PollKey(board, false).abort) {
      aborted = true;
      break;
    }
    io::Out(board, ".~;");
    ++number;
    if (ReadHeader(board, number).reply_to == base) {
      found = true;
      cursor = number;
      io::Out(board, "");
      bool nonstop = false;
      ShowMessage(board, number, true, nonstop);
      break;
    }
  }
  number = cursor;
  if (aborted) return io::Out(board, "");
  if (!found) {
    ReadHeader(board, number);
    io::Out(board, "");
    io::Out(board, "");
    io::Out(board, "No additional messages in THREAD");
  }
}

void ThreadBackward(Board& board, std::int32_t& number) {
  const MessageHeader current = ReadHeader(board, number);
  if (current.reply_to == 0) return Say(board, "Can't THREAD BACKWARD - Message must be a REPLY");
  if (current.reply_to < GetGroupSpan(board).lowest) {
    return Say(board, "Can't THREAD BACKWARD - The message replied to has been DELETED");
  }
  number = current.reply_to;
  bool nonstop = false;
  ShowMessage(board, number, true, nonstop);
}

void ThreadReplies(Board& board, std::int32_t& number, std::int32_t& base, std::int32_t& cursor) {
  if (ReadHeader(board, number).replies == 0) {
    return Say(board, "Can't THREAD REPLIES - Message has NO REPLIES");
  }
  if (base != number && !io::YesNo(board, "Abandon current thread and pick up new thread")) return;
  base = cursor = number;
  ThreadForward(board, number, base, cursor);
}

}  // namespace

void ThreadMenu(Board& board, std::int32_t& number) {
  const MessageHeader h = ReadHeader(board, number);
  if (h.reply_to == 0 && h.replies == 0) {
    return Say(board, "Can't THREAD message - Message must be a REPLY or have REPLIES");
  }
  if (board.messages.thread_logged_group != board.messages.group) {
    logs::WriteNodeLog(board, "Followed message THREAD(s)");
    board.messages.thread_logged_group = board.messages.group;
  }
  const std::int32_t start = number;
  std::int32_t base = number, cursor = number;
  const io::Menu menu{"THREAD",
                      {
                          {"Forward", [&](auto&) { ThreadForward(board, number, base, cursor); },
                           Role::kDefault, "f+"},
                          {"Backward",
                           [&](auto&) {
                             const std::int32_t before = number;
                             ThreadBackward(board, number);
                             if (number != before) base = cursor = number;
                           },
                           Role::kPlain, "b-"},
                          {"Replies", [&](auto&) { ThreadReplies(board, number, base, cursor); }},
                          {"Top",
                           [&](auto&) {
                             number = start;
                             bool nonstop = false;
                             ShowMessage(board, number, true, nonstop);
                             base = cursor = number;
                           }},
                          {"Quit", {}, Role::kQuit},
                      }};
  while (!RunMessageMenu(board, menu).quit()) {
  }
}

void ReadCommand(Board& board) {
  const std::string& group = board.messages.group;
  const GroupSpan span = GetGroupSpan(board);
  if (!rights::HasLevel(board, rights::LevelTest::kPlain, board.settings.security_to_read)) {
    return Say(board, "Can't READ messages - Your security level isn't high enough~n");
  }
  if (span.count == 0)
    return Say(board, "Can't READ messages - None have been posted!  Why not WRITE one?");
  std::int32_t number = 0;
  io::PollKey(board, true);
  VisitPointers(board, group, 'i', number);
  // An escape at the statistics' "Press any key" the visit may show.
  if (board.input.last.abort) return;
  io::ShowDisplayFile(board, board.messages.pointer.visit_date, group + ".blt", true, 0);
  logs::WriteNodeLog(board, "READ messages in " + text::Upper(group) + " group");
  bool nonstop = false;
  ShowMessage(board, number, false, nonstop);
  bool leave = false;
  for (;;) {
    board.messages.pointer.last_read = number;
    const bool deleted = ReadHeader(board, number).deleted;
    const io::Menu menu{
        "READ",
        {
            {"Next", [&](auto&) { ReadNext(board, number); }, Role::kDefault, "n+*"},
            {"Last", [&](auto&) { ReadPrevious(board, number); }, Role::kPlain, "lp-"},
            {"Thread", [&](auto&) { ThreadMenu(board, number); }},
            {"Marked", [&](auto&) { MarkedMenu(board, number); }, Role::kPlain, "msy"},
            io::Command::Number("#",
                                [&](const io::Reply& reply) {
                                  const GroupSpan now = GetGroupSpan(board);
                                  if (reply.value < now.lowest || reply.value > now.highest) {
                                    ShowGroupStatistics(board, 0, group, 0);
                                    return;
                                  }
                                  number = reply.value;
                                  bool no_stop = false;
                                  ShowMessage(board, number, true, no_stop);
                                }),
            {"Reply", [&](auto&) { ReplyToMessage(board, number); }},
            {"Write", [&](auto&) { WriteMessage(board, Draft{}); }, Role::kPlain, "we"},
            {deleted ? "Undelete" : "Delete", [&](auto&) { ToggleDeleted(board, number); },
             Role::kPlain, "du"},
            {"Capture", [&](auto&) { CaptureMessages(board, number); }},
            {"Quit", [&](auto&) { leave = true; }, Role::kQuit},
        },
        11};
    const io::MenuChoice choice = RunMessageMenu(board, menu);
    if (choice.command == nullptr && choice.reply.value < 0)
      ShowGroupStatistics(board, 0, group, 0);
    if (leave) break;
  }
  VisitPointers(board, group, 'o', number);
  logs::WriteNodeLog(board, "Quit " + text::Upper(group) + " group");
}

}  // namespace messages
