// The mail store over the board's message base and USER.LOG as they are
// today: the current group's files (group_files.h), the mail-waiting notice
// of sending.h, the network identities in <group>.ftn (identity_file.h).
// Each group the pass needs is opened once and kept open while the store
// lives, so that a packet of mail for many groups neither opens them again
// nor syncs them for every message; the group that was current is current
// again when the store goes. This is the one place that knows how the
// message base is reached.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "echo/identity_file.h"
#include "echo/mail_store.h"

namespace core {
struct Board;
}
namespace messages {
class Group;
}

namespace echo {

class BoardStore : public MailStore {
 public:
  explicit BoardStore(core::Board& board);
  ~BoardStore() override;
  BoardStore(const BoardStore&) = delete;
  BoardStore& operator=(const BoardStore&) = delete;

  Span GroupSpan(std::string_view group) override;
  std::int32_t Append(std::string_view group, const BaseMessage& message) override;
  std::optional<BaseMessage> Read(std::string_view group, std::int32_t number,
                                  bool with_text) override;
  void SetReplies(std::string_view group, std::int32_t number, std::int16_t replies) override;
  void SaveIdentity(std::string_view group, const Identity& identity) override;
  std::optional<Identity> LoadIdentity(std::string_view group, std::int32_t number) override;
  std::int32_t FindByMsgId(std::string_view group, std::string_view msgid) override;
  std::int32_t FindByKey(std::string_view group, std::uint64_t key) override;
  std::optional<LocalUser> FindUser(std::string_view name) override;
  void NotifyUser(std::string_view group, const BaseMessage& message) override;
  void Sync() override;

 private:
  // Makes the group current, its files open (the group left stays open).
  void Use(std::string_view group);
  IdentityFile& Identities(std::string_view group);
  // The group's MSGIDs and duplicate keys, read from <group>.ftn once.
  struct Known {
    std::unordered_map<std::string, std::int32_t> msgids;
    std::unordered_map<std::uint64_t, std::int32_t> keys;
  };
  Known& KnownOf(std::string_view group);

  core::Board& board_;
  std::string restore_;  // the group current before the store
  std::map<std::string, std::shared_ptr<messages::Group>> open_;  // by lower-case name
  std::map<std::string, bool> written_;  // groups with records not yet synced
  std::map<std::string, std::unique_ptr<IdentityFile>> identities_;
  std::map<std::string, Known> known_;
  std::optional<std::vector<LocalUser>> users_;
};

}  // namespace echo
