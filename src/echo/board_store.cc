#include "echo/board_store.h"

#include <algorithm>

#include "core/board.h"
#include "core/run_control.h"
#include "messages/current_group.h"
#include "messages/group_files.h"
#include "messages/sending.h"
#include "text/text.h"
#include "users/current_user.h"
#include "users/user_file.h"

namespace echo {

namespace {

// A text longer than this many records is damage: what is read of it stops there.
constexpr int kMostLinesRead = 2000;

bool SameGroup(std::string_view a, std::string_view b) { return text::Lower(a) == text::Lower(b); }

}  // namespace

BoardStore::BoardStore(core::Board& board) : board_(board), restore_(board.messages.group) {
  if (board_.messages.files)
    open_[text::Lower(board_.messages.files->name())] = board_.messages.files;
}

BoardStore::~BoardStore() {
  try {
    Sync();
    const auto kept = open_.find(text::Lower(restore_));
    if (kept != open_.end()) {
      board_.messages.files = kept->second;
    } else {
      messages::OpenGroupFiles(board_, restore_);
    }
  } catch (const core::BoardError&) {
    // The next operation on the current group opens its files again.
    messages::CloseGroupFiles(board_);
  }
}

void BoardStore::Use(std::string_view group) {
  if (board_.messages.files && SameGroup(board_.messages.files->name(), group)) return;
  const auto kept = open_.find(text::Lower(group));
  if (kept != open_.end()) {
    board_.messages.files = kept->second;
    return;
  }
  // OpenGroupFiles closes the current group's files: the store still holds them.
  messages::OpenGroupFiles(board_, group);
  open_[text::Lower(group)] = board_.messages.files;
}

MailStore::Span BoardStore::GroupSpan(std::string_view group) {
  Use(group);
  const messages::GroupSpan span = messages::GetGroupSpan(board_);
  return {span.lowest, span.highest};
}

std::int32_t BoardStore::Append(std::string_view group, const BaseMessage& message) {
  Use(group);
  messages::MessageHeader h;
  h.is_private = message.is_private;
  h.to_name = message.to_name;
  h.to_id = message.to_id;
  h.from_name = message.from_name;  // a name from elsewhere is whole as it is
  h.from_id = message.from_id;
  h.subject = message.subject;
  h.reply_to = message.reply_to;
  h.post_date = message.post_date;
  h.post_time = message.post_time;
  written_[text::Lower(group)] = true;
  return messages::AppendMessage(board_, h, message.lines);
}

std::optional<BaseMessage> BoardStore::Read(std::string_view group, std::int32_t number,
                                            bool with_text) {
  Use(group);
  const messages::GroupSpan span = messages::GetGroupSpan(board_);
  if (span.count == 0 || number < span.lowest || number > span.highest) return std::nullopt;
  const messages::MessageHeader h = messages::ReadHeader(board_, number);
  BaseMessage m;
  m.number = h.number;
  m.is_private = h.is_private;
  m.deleted = h.deleted;
  m.to_id = h.to_id;
  m.from_id = h.from_id;
  m.to_name = h.to_name;
  m.from_name = h.from_name;
  m.subject = h.subject;
  m.post_date = h.post_date;
  m.post_time = h.post_time;
  m.reply_to = h.reply_to;
  m.replies = h.replies;
  if (with_text) {
    const int last = std::min(span.text_records, h.first_line + kMostLinesRead);
    for (int record = h.first_line; record >= 1 && record <= last; ++record) {
      std::string line = messages::ReadTextLine(board_, record);
      if (messages::IsEndOfText(line)) break;
      m.lines.push_back(std::move(line));
    }
  }
  return m;
}

void BoardStore::SetReplies(std::string_view group, std::int32_t number, std::int16_t replies) {
  Use(group);
  std::int32_t found = number;
  messages::ReadHeader(board_, found);
  if (found != number) return;
  written_[text::Lower(group)] = true;
  messages::RewriteHeader(board_, number, [&](messages::MessageHeader& h) { h.replies = replies; });
}

IdentityFile& BoardStore::Identities(std::string_view group) {
  const std::string key = text::Lower(group);
  auto found = identities_.find(key);
  if (found == identities_.end()) {
    const std::optional<std::filesystem::path> path = board_.os.files.Resolve(key + ".ftn");
    if (!path) throw core::BoardError(64);  // Bad file name
    found =
        identities_.emplace(key, std::make_unique<IdentityFile>(IdentityFile::Open(*path))).first;
  }
  return *found->second;
}

BoardStore::Known& BoardStore::KnownOf(std::string_view group) {
  const std::string name = text::Lower(group);
  auto found = known_.find(name);
  if (found == known_.end()) {
    Known known;
    for (const Identity& identity : Identities(name).All()) {
      if (!identity.msgid.empty()) known.msgids[identity.msgid] = identity.number;
      if (identity.key != 0) known.keys[identity.key] = identity.number;
    }
    found = known_.emplace(name, std::move(known)).first;
  }
  return found->second;
}

void BoardStore::SaveIdentity(std::string_view group, const Identity& identity) {
  const Span span = GroupSpan(group);
  if (!Identities(group).Save(identity, span.lowest))
    throw core::BoardError(63);  // Bad record number
  written_[text::Lower(group)] = true;
  Known& known = KnownOf(group);
  if (!identity.msgid.empty()) known.msgids[StoredId(identity.msgid)] = identity.number;
  if (identity.key != 0) known.keys[identity.key] = identity.number;
}

std::optional<Identity> BoardStore::LoadIdentity(std::string_view group, std::int32_t number) {
  return Identities(group).Load(number);
}

std::int32_t BoardStore::FindByMsgId(std::string_view group, std::string_view msgid) {
  const auto& map = KnownOf(group).msgids;
  const auto found = map.find(StoredId(msgid));
  return found == map.end() ? 0 : found->second;
}

std::int32_t BoardStore::FindByKey(std::string_view group, std::uint64_t key) {
  const auto& map = KnownOf(group).keys;
  const auto found = map.find(key);
  return found == map.end() ? 0 : found->second;
}

std::optional<LocalUser> BoardStore::FindUser(std::string_view name) {
  if (!users_) {
    users_.emplace();
    const users::UserLog log = users::OpenUserLog(board_);
    for (int n = 1; n <= log.count(); ++n) {
      const core::UserRecord record = log.Read(n);
      if (record.deleted != 0 || record.access_level == 0) continue;
      users_->push_back({text::Trim(record.user_id), record.first_name + " " + record.last_name});
    }
  }
  const std::string wanted = text::Upper(text::Trim(name));
  for (const LocalUser& user : *users_) {
    if (text::Upper(user.name) == wanted) return user;
  }
  return std::nullopt;
}

void BoardStore::NotifyUser(std::string_view group, const BaseMessage& message) {
  messages::AppendMailNotice(board_,
                             {message.to_id, std::string(group), message.number, message.from_name,
                              message.subject, message.post_date, message.lines});
}

void BoardStore::Sync() {
  for (const auto& [group, dirty] : written_) {
    const auto files = open_.find(group);
    if (!dirty || files == open_.end()) continue;
    files->second->Sync();
    if (const auto identities = identities_.find(group); identities != identities_.end()) {
      identities->second->Sync();
    }
  }
  written_.clear();
}

}  // namespace echo
