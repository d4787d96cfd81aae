#include "messages/sending.h"

#include "core/board.h"
#include "core/events.h"
#include "ftn/address.h"
#include "io/display_file.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "io/safe_file_name.h"
#include "logs/node_log.h"
#include "messages/current_group.h"
#include "messages/messages_menu.h"
#include "store/shared_text.h"
#include "store/text_file.h"
#include "text/dates.h"
#include "text/text.h"
#include "users/current_user.h"
#include "users/user_index.h"

namespace messages {

using core::Board;

namespace {

std::string CallerId(Board& board) { return text::Trim(board.call.user.user_id); }

// The first and second text line, each only when present and not empty.
std::vector<std::string> OpeningLines(const std::vector<std::string>& text) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < 2 && i < text.size(); ++i) {
    if (!text[i].empty()) lines.push_back(Shown(text[i]));
  }
  return lines;
}

// In a group a message network carries, "Name@zone:net/node[.point]" is a
// user of another system: no search here. Netmail to him is private mail.
bool TakeRemoteAddressee(Board& board, Draft& draft, std::string_view typed) {
  const core::NetworkGroups& network = board.messages.network;
  if (!network.Carries(board.messages.group)) return false;
  const std::optional<ftn::RemoteRecipient> remote = ftn::ParseRemoteRecipient(typed);
  if (!remote) return false;
  draft.to_id = kNoUserId;
  draft.to_name = ftn::FormatRemoteRecipient(*remote);
  if (network.IsNetmail(board.messages.group) && !board.Has("/PU")) draft.is_private = true;
  io::Out(board, "");
  io::Out(board, "To:  " + Shown(draft.to_name));
  return true;
}

}  // namespace

// Added to the addressee's mail-waiting file under its append lock; without
// a WAITING directory there is none.
void AppendMailNotice(Board& board, const MailNotice& notice) {
  std::vector<std::string> block = {"", "Group:  " + text::Upper(notice.group),
                                    "   No: " + text::BlankNum(notice.number),
                                    " From:  " + Shown(notice.from)};
  if (!notice.subject.empty()) block.push_back("   Re:  " + Shown(notice.subject));
  block.push_back(" Date:  " + text::LongDate(notice.date));
  block.push_back("");
  for (const std::string& line : OpeningLines(notice.lines)) block.push_back(line);
  std::string text;
  for (const std::string& line : block) text += line + "\r\n";
  const int error =
      store::AppendShared(store::TextFilesOf(board), MailFileName(notice.to_id), text);
  if (error != 0) store::FailedOpen(board, error);
}

std::string MailFileName(std::string_view user_id) {
  std::string id = text::Trim(user_id);
  io::SafeFileName(id, "");
  return "waiting\\" + id + ".wtg";
}

bool ToPrompt(Board& board, Draft& draft) {
  for (;;) {
    io::Out(board, "");
    io::Out(board, "To:  ~;");
    const io::Reply reply = io::PromptInput(board, 51);
    if (reply.abort) return false;
    if (reply.cr || reply.Is("all")) {
      draft.to_id = kNoUserId;
      draft.to_name = reply.cr ? "All" : reply.typed;
      if (reply.cr) {
        io::Out(board, "");
        io::Out(board, "To:  " + draft.to_name);
      }
      return true;
    }
    if (TakeRemoteAddressee(board, draft, reply.typed)) return true;
    const std::string name = reply.Is("sysop") ? board.settings.sysop : reply.typed;
    if (!FindAddressee(board, draft, name)) continue;
    if (draft.to_id == CallerId(board) && !io::YesNo(board, "Send a message to yourself")) continue;
    io::Out(board, "");
    io::Out(board, "To:  " + Shown(draft.to_name));
    return true;
  }
}

bool FindAddressee(Board& board, Draft& draft, std::string_view name) {
  io::Out(board, "");
  io::Out(board, "Searching users...~;");
  const std::string wanted = text::Upper(name);
  {
    const users::UserLog log = users::OpenUserLog(board);
    const int n = log.count();
    users::UserIndex index = users::LoadUserIndex(board.os.files);
    if (index.entry[25] > n + 1) index = users::WholeFileIndex();
    const users::IndexRange range = users::LookUpUserIndex(index, name);
    int p = range.start;
    int end_marker = range.end_marker;
    while (n > 0 && p != n) {
      if (io::PollKey(board, false).abort) break;
      io::Out(board, ".~;");
      ++p;
      if (p == end_marker) {
        end_marker = 0;
        p = range.tail;
      }
      if (p > n || p < 1) break;
      const core::UserRecord record = log.Read(p);
      if (record.deleted != 0 || record.access_level == 0) continue;
      const std::string full = record.first_name + " " + record.last_name;
      if (text::Upper(full).find(wanted) == std::string::npos) continue;
      io::Out(board, "");
      io::Out(board, "");
      io::Out(board, "Send to:  " + Shown(full));
      io::Out(board, "   From:  " + Shown(record.calling_from));
      io::Out(board, "Last on:  " + record.last_on_date);
      if (io::YesNo(board, "Correct")) {
        draft.to_name = full;
        draft.to_id = text::Trim(record.user_id);
        return true;
      }
      io::Out(board, "");
      io::Out(board, "Searching users...~;");
    }
  }
  io::Out(board, "");
  io::Out(board, "");
  io::Out(board, "[ " + Shown(std::string(name.substr(0, 35))) +
                     " ] is not a registered user of this system~n");
  if (!io::YesNo(board, "Send anyway")) return false;
  draft.to_name = std::string(name);
  draft.to_id = kNoUserId;
  return true;
}

bool SubjectPrompt(Board& board, Draft& draft) {
  io::Out(board, "");
  io::Out(board, "Re:  ~;");
  const io::Reply reply = io::PromptInput(board, 50);
  if (reply.abort) return false;
  draft.subject = reply.typed;
  return true;
}

void TogglePrivate(Board& board, Draft& draft) {
  io::Out(board, "");
  if (board.Has("/PU")) {
    io::Out(board, "PRIVATE messages are not allowed");
  } else if (draft.to_id == kNoUserId) {
    // A name sent to anyway (or a reply to such a sender) has no mailbox
    // either; saying "ALL" there would tell the caller something untrue.
    const bool to_all = text::Upper(text::Trim(draft.to_name)) == "ALL";
    io::Out(board, to_all ? "Messages to ALL cannot be PRIVATE"
                          : "Messages to unregistered users cannot be PRIVATE");
  } else if (draft.is_private) {
    draft.is_private = false;
    io::Out(board, "Message is PUBLIC");
  } else {
    draft.is_private = true;
    io::Out(board, "Message is PRIVATE");
    io::Out(board, "");
    io::Out(board, "Note:  SysOps, CoSysOps and Super Users can read private messages");
  }
}

void SendMessage(Board& board, Draft& draft) {
  if (draft.lines.empty()) {
    io::Out(board, "");
    io::Out(board, "Can't SEND message - Message space is EMPTY");
    return;
  }
  const std::string word = draft.is_private ? " PRIVATE " : " ";
  const std::string to = text::Upper(text::RightTrim(draft.to_name));
  if (!io::YesNo(board, "Send" + word + "message to " + Shown(to))) return;
  const std::string group = text::Upper(board.messages.group);
  draft.from_id = CallerId(board);
  draft.from_name = board.call.first_name + " " + board.call.last_name;
  draft.post_date.clear();  // a caller's post is stamped now
  draft.post_time.clear();
  // The post, its notice and its NODE.LOG lines are never cut apart by F8,
  // the time limit or a chat.
  core::EventsHeld held(board);
  const std::int32_t number = AppendMessage(board, draft, draft.lines);
  if (number == 0) {
    // The 16-bit record numbers of the group files cannot address more (or
    // no message number is left).
    io::Out(board, "");
    io::Out(board, "Can't SEND message - Message group " + group + " is FULL");
    logs::WriteNodeLog(board, "Message refused: group " + group + " is FULL");
    return;
  }
  if (draft.to_id != kNoUserId) {
    AppendMailNotice(board, {draft.to_id, board.messages.group, number, draft.from_name,
                             draft.subject, board.Today(), draft.lines});
  }
  // A dot for each line stored.
  io::Out(board, "");
  io::Out(board, "Sending message...~;");
  for (std::size_t i = 0; i < draft.lines.size(); ++i) io::Out(board, ".~;");

  logs::WriteNodeLog(board, "*** Posted" + word + "message ***");
  logs::WriteNodeLog(board, "Group:  " + group);
  logs::WriteNodeLog(board, "   No: " + text::BlankNum(number));
  logs::WriteNodeLog(board, "   To:  " + Shown(draft.to_name));
  if (!draft.subject.empty()) logs::WriteNodeLog(board, "   Re:  " + Shown(draft.subject));
  for (const std::string& line : OpeningLines(draft.lines)) logs::WriteNodeLog(board, line);
  logs::WriteNodeLog(board,
                     text::NumStr(static_cast<long long>(draft.lines.size())) + " line(s) posted");
  io::Out(board, "");
  io::Out(board, "Message #" + text::BlankNum(number) + " sent");
  draft.sent = true;
}

void ShowMailWaiting(Board& board) {
  const std::string name = MailFileName(board.call.user.user_id);
  io::Out(board, "");
  if (!board.os.files.Exists(name)) {
    io::Out(board, "No mail waiting~n");
    return;
  }
  // Taken before the file is shown: a notice that comes meanwhile makes the
  // file longer than this, and the log-off then keeps it.
  board.messages.mail_shown_length = board.os.files.Length(name);
  io::Out(board, "You have electronic mail waiting:~n");
  io::Pause(board, 1, false);
  io::ShowDisplayFile(board, "", name, false, 0);
  io::Out(board, "");
  io::Out(board, "These messages have been MARKED for retrieval");
}

}  // namespace messages
