// What the tosser and the packer need of the message base and the users,
// and no more: append a message to a group and get its number, read a
// message, rewrite its reply count, keep and find a message's network
// identity (its MSGID, REPLY and the author's system), find a local user by
// name and leave him a mail-waiting notice. The board's implementation is
// BoardStore (board_store.h); tests use a fake.
//
// Every call may throw core::BoardError on a file error; the network pass
// catches it, so a failure leaves the rest of the base as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace echo {

inline constexpr char kNoUser[] = "00000000";  // the UserId of nobody on this board

// One message as the network sees it: the fields of its header that matter
// and its text lines (each at most 78 characters).
struct BaseMessage {
  std::int32_t number = 0;  // given by Append
  bool is_private = false;
  bool deleted = false;
  std::string to_id = kNoUser, from_id = kNoUser;
  std::string to_name, from_name, subject;
  std::string post_date, post_time;  // MM-DD-YYYY, HH:MM:SS
  std::int32_t reply_to = 0;
  std::int16_t replies = 0;
  std::vector<std::string> lines;
};

// What the network knows of a message beside its group: kept per group by
// message number.
struct Identity {
  std::int32_t number = 0;
  bool from_network = false;  // tossed here; never packed again
  std::string msgid;          // the MSGID value ("2:200/100 1a2b3c4d"); empty: none
  std::string reply;          // the REPLY value; empty: none
  std::string origin;         // the author's system ("2:200/300"); empty: this board
  std::uint64_t key = 0;      // tossed: its key in the duplicate history
};

struct LocalUser {
  std::string id;    // UserId
  std::string name;  // first name, a blank and last name, as USER.LOG spells them
};

class MailStore {
 public:
  virtual ~MailStore() = default;

  struct Span {
    std::int32_t lowest = 0, highest = 0;  // both 0 for an empty group
  };
  virtual Span GroupSpan(std::string_view group) = 0;
  // Text first, header last. Returns the new number; 0 when the group can
  // take no more (its records or numbers are used up).
  virtual std::int32_t Append(std::string_view group, const BaseMessage& message) = 0;
  // The message of `number`, with its text when `with_text`; nullopt when
  // the group has no message of that number.
  virtual std::optional<BaseMessage> Read(std::string_view group, std::int32_t number,
                                          bool with_text) = 0;
  virtual void SetReplies(std::string_view group, std::int32_t number, std::int16_t replies) = 0;

  virtual void SaveIdentity(std::string_view group, const Identity& identity) = 0;
  virtual std::optional<Identity> LoadIdentity(std::string_view group, std::int32_t number) = 0;
  // The number of the group's message that carries this MSGID, or that was
  // tossed under this duplicate key; 0 when none.
  virtual std::int32_t FindByMsgId(std::string_view group, std::string_view msgid) = 0;
  virtual std::int32_t FindByKey(std::string_view group, std::uint64_t key) = 0;

  // A registered, active user of exactly this name (case-blind).
  virtual std::optional<LocalUser> FindUser(std::string_view name) = 0;
  // The mail-waiting notice of a message to a local user.
  virtual void NotifyUser(std::string_view group, const BaseMessage& message) = 0;

  // What was written so far is on disk (before a packet is deleted).
  virtual void Sync() = 0;
};

}  // namespace echo
