// The mail store in memory, for the tests of the tosser and the packer:
// groups of numbered messages with their identities, a list of users, the
// notices left for them; and a group that can be made to refuse its next
// message, or to fail as a full disk does.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/run_control.h"
#include "echo/mail_store.h"

namespace testing_support {

class FakeMailStore : public echo::MailStore {
 public:
  struct Group {
    std::int32_t lowest = 1;  // the number the first message gets
    std::vector<echo::BaseMessage> messages;
    std::map<std::int32_t, echo::Identity> identities;
    int room = -1;         // messages it still takes; -1: any number
    bool failing = false;  // every write throws a disk-full error
  };
  std::map<std::string, Group> groups;
  std::vector<echo::LocalUser> users;
  struct Notice {
    std::string group;
    echo::BaseMessage message;
  };
  std::vector<Notice> notices;
  int syncs = 0;

  Group& group(const std::string& name) { return groups[name]; }
  // The messages of a group, in number order.
  const std::vector<echo::BaseMessage>& messages(const std::string& name) {
    return groups[name].messages;
  }
  // Posts a message as a local caller would (no identity yet).
  std::int32_t Post(const std::string& name, echo::BaseMessage message) {
    return Append(name, message);
  }

  Span GroupSpan(std::string_view name) override {
    Group& g = groups[std::string(name)];
    if (g.messages.empty()) return {};
    return {g.messages.front().number, g.messages.back().number};
  }
  std::int32_t Append(std::string_view name, const echo::BaseMessage& message) override {
    Group& g = groups[std::string(name)];
    if (g.failing) throw core::BoardError(61);
    if (g.room == 0) return 0;
    if (g.room > 0) --g.room;
    echo::BaseMessage stored = message;
    stored.number = g.messages.empty() ? g.lowest : g.messages.back().number + 1;
    if (stored.post_date.empty()) {
      stored.post_date = "01-02-2027";
      stored.post_time = "12:00:00";
    }
    g.messages.push_back(stored);
    return stored.number;
  }
  std::optional<echo::BaseMessage> Read(std::string_view name, std::int32_t number,
                                        bool with_text) override {
    echo::BaseMessage* m = Find(name, number);
    if (m == nullptr) return std::nullopt;
    echo::BaseMessage copy = *m;
    if (!with_text) copy.lines.clear();
    return copy;
  }
  void SetReplies(std::string_view name, std::int32_t number, std::int16_t replies) override {
    if (groups[std::string(name)].failing) throw core::BoardError(61);
    if (echo::BaseMessage* m = Find(name, number)) m->replies = replies;
  }
  void SaveIdentity(std::string_view name, const echo::Identity& identity) override {
    Group& g = groups[std::string(name)];
    if (g.failing) throw core::BoardError(61);
    g.identities[identity.number] = identity;
  }
  std::optional<echo::Identity> LoadIdentity(std::string_view name, std::int32_t number) override {
    Group& g = groups[std::string(name)];
    const auto found = g.identities.find(number);
    if (found == g.identities.end()) return std::nullopt;
    return found->second;
  }
  std::int32_t FindByMsgId(std::string_view name, std::string_view msgid) override {
    for (const auto& [number, identity] : groups[std::string(name)].identities) {
      if (!msgid.empty() && identity.msgid == msgid) return number;
    }
    return 0;
  }
  std::int32_t FindByKey(std::string_view name, std::uint64_t key) override {
    for (const auto& [number, identity] : groups[std::string(name)].identities) {
      if (key != 0 && identity.key == key) return number;
    }
    return 0;
  }
  std::optional<echo::LocalUser> FindUser(std::string_view name) override {
    for (const echo::LocalUser& u : users) {
      if (Upper(u.name) == Upper(std::string(name))) return u;
    }
    return std::nullopt;
  }
  void NotifyUser(std::string_view name, const echo::BaseMessage& message) override {
    notices.push_back({std::string(name), message});
  }
  void Sync() override { ++syncs; }

 private:
  echo::BaseMessage* Find(std::string_view name, std::int32_t number) {
    for (echo::BaseMessage& m : groups[std::string(name)].messages) {
      if (m.number == number) return &m;
    }
    return nullptr;
  }
  static std::string Upper(std::string text) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return text;
  }
};

}  // namespace testing_support
