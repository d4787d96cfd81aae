// Addressing a message (To: and Re:), the public/private switch, posting it
// into the current group, and the mail-waiting notices of the addressees.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "messages/draft.h"

namespace core {
struct Board;
}

namespace messages {

// The To: prompt: false when the caller aborted.
bool ToPrompt(core::Board& board, Draft& draft);
// The addressee search through USER.LOG by the INDEX.LOG block of the
// name's initial: true when an addressee was chosen (or sent to anyway).
bool FindAddressee(core::Board& board, Draft& draft, std::string_view name);
// The Re: prompt: false when the caller aborted.
bool SubjectPrompt(core::Board& board, Draft& draft);
void TogglePrivate(core::Board& board, Draft& draft);
// SEND: sets draft.sent when the message was posted.
void SendMessage(core::Board& board, Draft& draft);
// WAITING\<UserId>.WTG, the notice of the messages sent to one user (shown
// by ShowMailWaiting, messages_menu.h).
std::string MailFileName(std::string_view user_id);

// One block of a mail-waiting notice: what SEND appends for a registered
// addressee, and the tosser for netmail to a local user.
struct MailNotice {
  std::string to_id;
  std::string group;  // the group file name
  std::int32_t number = 0;
  std::string from, subject;
  std::string date;                // MM-DD-YYYY, shown as a long date
  std::vector<std::string> lines;  // the message's text; its first two go in
};
void AppendMailNotice(core::Board& board, const MailNotice& notice);

}  // namespace messages
