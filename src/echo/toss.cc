#include "echo/toss.h"

#include <map>
#include <optional>
#include <vector>

#include "core/run_control.h"
#include "echo/mail_text.h"
#include "ftn/message_body.h"
#include "ftn/msgid.h"
#include "ftn/netmail.h"
#include "ftn/outbound.h"
#include "platform/archive_reader.h"
#include "platform/mail_folder.h"

namespace echo {

namespace {

constexpr std::size_t kNameWidth = 51;     // ToName, FromName
constexpr std::size_t kSubjectWidth = 50;  // Subject
constexpr char kNetmailKey[] = "NETMAIL";  // the duplicate history's area of netmail
// How far back a pass after one cut short looks for messages without their identity.
constexpr std::int32_t kRecoveryWindow = 200;

// A packet read from a file in pieces.
class FileSource : public ftn::ByteSource {
 public:
  explicit FileSource(platform::FileReader& reader) : reader_(reader) {}
  std::size_t Read(unsigned char* out, std::size_t size) override {
    return reader_.Read(out, size);
  }

 private:
  platform::FileReader& reader_;
};

unsigned char Folded(std::string_view text, std::size_t i) {
  if (i >= text.size()) return 0;
  const auto c = static_cast<unsigned char>(text[i]);
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

// A stone-age header names no zones: they are the uplink's.
ftn::Address WithZone(ftn::Address address, std::uint16_t zone) {
  if (address.zone == 0) address.zone = zone;
  return address;
}

std::string Kludged(const ftn::MessageBody& body, std::string_view tag) {
  const ftn::Kludge* k = body.Find(tag);
  if (k == nullptr) return "";
  std::string value(k->Value());
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// The author's name, and his system where it fits: "Name@2:300/7".
std::string Author(const std::string& name, const std::optional<ftn::Address>& system) {
  if (!system) return name;
  const std::string full = ftn::FormatRemoteRecipient({name, *system});
  return full.size() <= kNameWidth ? full : name;
}

// The identity a message without a MSGID is known by: what its header
// says, and its text.
std::string HeaderIdentity(const ftn::PackedMessage& m) {
  std::string identity = m.from;
  for (const std::string* part : {&m.to, &m.subject, &m.date_time, &m.text}) {
    identity += '\0';
    identity += *part;
  }
  return identity;
}

class Tosser {
 public:
  Tosser(PassContext& c, const ftn::PacketHeader& header, TossResult& result)
      : c_(c), header_(header), result_(result) {}

  // False when the message could be stored nowhere.
  bool Toss(const ftn::PackedMessage& m) {
    const ftn::MessageBody body = ftn::SplitBody(m.text);
    return body.area.empty() ? Netmail(m, body) : Echomail(m, body);
  }

 private:
  bool Echomail(const ftn::PackedMessage& m, const ftn::MessageBody& body) {
    const EchoArea* area = c_.setup.AreaByTag(body.area);
    const std::string msgid = Kludged(body, "MSGID");
    const std::uint64_t key = ftn::DupeKey(body.area, msgid.empty() ? HeaderIdentity(m) : msgid);
    const std::optional<ftn::MsgId> id = ftn::ParseMsgId(msgid);
    // Seen before, or this board's own come back round.
    if (c_.dupes.Contains(key) ||
        (id && id->address && ftn::SameSystem(*id->address, c_.setup.address))) {
      ++result_.duplicates;
      return true;
    }
    const std::string group = area != nullptr ? area->group : c_.setup.bad_group;
    if (group.empty()) {
      c_.log("Echomail for area " + Cut(body.area) + ": no group, kept in its packet");
      return false;
    }
    if (c_.store.FindByKey(group, key) != 0) {
      ++result_.duplicates;  // tossed before a pass cut short could note it
      c_.dupes.Add(key);
      return true;
    }
    std::optional<ftn::Address> system;
    if (body.origin) system = ftn::OriginAddress(*body.origin);
    if (!system && id && id->address) system = id->address;
    if (!system) {
      system = ftn::Address{WithZone(header_.origin, c_.setup.uplink.address.zone).zone, m.orig_net,
                            m.orig_node, 0, ""};
    }
    BaseMessage message = Common(m, body);
    message.from_name = Author(message.from_name, system);
    if (area != nullptr) {
      if (std::optional<LocalUser> user = c_.store.FindUser(message.to_name)) {
        message.to_id = user->id;
        message.to_name = user->name;
      }
    }
    const std::string note =
        area != nullptr ? "" : "[Area " + Cut(body.area) + " is not carried here]";
    if (!Store(group, message, m, body, msgid, key, system, note, false)) return false;
    c_.dupes.Add(key);
    ++(area != nullptr ? result_.messages : result_.bad);
    return true;
  }

  bool Netmail(const ftn::PackedMessage& m, const ftn::MessageBody& body) {
    const std::string msgid = Kludged(body, "MSGID");
    const std::uint64_t key = ftn::DupeKey(kNetmailKey, msgid.empty() ? HeaderIdentity(m) : msgid);
    if (c_.dupes.Contains(key)) {
      ++result_.duplicates;
      return true;
    }
    const ftn::NetmailEnds ends = ftn::ResolveNetmail(m, body, header_, c_.setup.address.zone);
    const bool ours = ftn::SameSystem(ends.to, c_.setup.address);
    const std::string group =
        ours && !c_.setup.netmail_group.empty() ? c_.setup.netmail_group : c_.setup.bad_group;
    if (group.empty()) {
      c_.log("Netmail for " + ftn::FormatAddress(ends.to) + ": no group, kept in its packet");
      return false;
    }
    if (c_.store.FindByKey(group, key) != 0) {
      ++result_.duplicates;
      c_.dupes.Add(key);
      return true;
    }
    BaseMessage message = Common(m, body);
    message.is_private = true;
    message.from_name = Author(message.from_name, ends.from);
    std::optional<LocalUser> user;
    std::string note;
    if (!ours) {
      note = "[Netmail for " + ftn::FormatAddress(ends.to) + ", not this board]";
    } else if (group != c_.setup.netmail_group) {
      note = "[Netmail for " + message.to_name + ": this board carries no netmail]";
    } else if ((user = c_.store.FindUser(message.to_name))) {
      message.to_id = user->id;
      message.to_name = user->name;
    } else {
      note = "[Netmail for " + message.to_name + ", who has no account here]";
    }
    if (!Store(group, message, m, body, msgid, key, ends.from, note, user.has_value()))
      return false;
    c_.dupes.Add(key);
    ++(note.empty() || user ? result_.messages : result_.bad);
    return true;
  }

  // The header fields both kinds share.
  BaseMessage Common(const ftn::PackedMessage& m, const ftn::MessageBody& body) {
    BaseMessage message;
    message.from_name = IncomingField(m.from, body, ftn::kNameFieldSize - 1);
    message.to_name = IncomingField(m.to, body, kNameWidth);
    message.subject = IncomingField(m.subject, body, kSubjectWidth);
    const ftn::PacketDate date = ftn::ParseMessageDate(m.date_time).value_or(c_.now);
    message.post_date = BoardDateText(date);
    message.post_time = BoardTimeText(date);
    return message;
  }

  // Appends the message with its text, reply link (the parent's count
  // raised), the addressee's notice (`notify`) and its identity last; false
  // when the group can take no more. A pass cut short before the identity
  // leaves the message to be known again by its fields (Orphan): its
  // parent's count is then counted afresh, and the notice given again
  // rather than not at all.
  bool Store(const std::string& group, BaseMessage& message, const ftn::PackedMessage& m,
             const ftn::MessageBody& body, const std::string& msgid, std::uint64_t key,
             const std::optional<ftn::Address>& system, const std::string& note, bool notify) {
    const std::string reply = Kludged(body, "REPLY");
    std::int32_t parent = reply.empty() ? 0 : c_.store.FindByMsgId(group, reply);
    message.reply_to = parent;
    message.lines = IncomingLines(body, m.text_cut, m.text_size, note).lines;
    message.number = Orphan(group, message);
    const bool adopted = message.number != 0;
    if (!adopted) message.number = c_.store.Append(group, message);
    if (message.number == 0) {
      c_.log("Group " + group + " is FULL: network mail kept in its packet");
      return false;
    }
    NetworkStep();
    if (parent > 0 && parent < message.number) {
      if (adopted) {
        RecountReplies(group, parent);  // the pass cut short may have raised it or not
      } else if (std::optional<BaseMessage> answered = c_.store.Read(group, parent, false)) {
        c_.store.SetReplies(group, parent, static_cast<std::int16_t>(answered->replies + 1));
      }
      NetworkStep();
    }
    if (notify) {
      c_.store.NotifyUser(group, message);
      NetworkStep();
    }
    Identity identity;
    identity.number = message.number;
    identity.from_network = true;
    identity.msgid = msgid;
    identity.reply = reply;
    identity.key = key;
    if (system) identity.origin = ftn::FormatAddress(*system);
    c_.store.SaveIdentity(group, identity);
    NetworkStep();
    return true;
  }

  // The parent's reply count made again from the replies the group holds.
  void RecountReplies(const std::string& group, std::int32_t parent) {
    const MailStore::Span span = c_.store.GroupSpan(group);
    std::int16_t replies = 0;
    for (std::int32_t n = parent + 1; n <= span.highest; ++n) {
      const std::optional<BaseMessage> m = c_.store.Read(group, n, false);
      if (m && m->reply_to == parent && replies < INT16_MAX) ++replies;
    }
    c_.store.SetReplies(group, parent, replies);
  }

  // After a toss cut short, a message it stored before its identity is in
  // its group unknown: when it is this one (among the group's last
  // kRecoveryWindow, tossed here, with no identity, alike in every field),
  // its number, and it is not stored again. Else 0.
  std::int32_t Orphan(const std::string& group, const BaseMessage& message) {
    if (!c_.recovering) return 0;
    auto found = orphans_.find(group);
    if (found == orphans_.end()) {
      std::vector<BaseMessage> orphans;
      const MailStore::Span span = c_.store.GroupSpan(group);
      for (std::int32_t n = span.highest;
           n >= span.lowest && n > 0 && n > span.highest - kRecoveryWindow; --n) {
        if (c_.store.LoadIdentity(group, n)) continue;
        std::optional<BaseMessage> stored = c_.store.Read(group, n, true);
        if (stored && stored->from_id == kNoUser) orphans.push_back(std::move(*stored));
      }
      found = orphans_.emplace(group, std::move(orphans)).first;
    }
    std::vector<BaseMessage>& orphans = found->second;
    for (auto it = orphans.begin(); it != orphans.end(); ++it) {
      if (it->from_name == message.from_name && it->to_name == message.to_name &&
          it->subject == message.subject && it->post_date == message.post_date &&
          it->post_time == message.post_time && it->reply_to == message.reply_to &&
          it->lines == message.lines) {
        const std::int32_t number = it->number;
        orphans.erase(it);
        return number;
      }
    }
    return 0;
  }

  static std::string Cut(std::string_view text) {
    std::string cut(text.substr(0, 30));
    for (char& ch : cut) {
      const auto byte = static_cast<unsigned char>(ch);
      if (byte < 0x20 || byte > 0x7E) ch = '.';
    }
    return cut;
  }

  PassContext& c_;
  const ftn::PacketHeader& header_;
  TossResult& result_;
  std::map<std::string, std::vector<BaseMessage>> orphans_;  // by group, while recovering
};

// The name as NODE.LOG may show it.
std::string Logged(std::string_view name) {
  std::string shown(name.substr(0, 40));
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) c = '.';
  }
  return shown;
}

std::string Counted(int n, const char* what) { return std::to_string(n) + " " + what; }

// The end of one file of the inbound: deleted once what it carried is on
// disk, or kept aside; left where it is when that cannot be done.
void Finish(PassContext& c, const std::string& name, PacketFate fate, TossResult& result) {
  c.store.Sync();
  NetworkStep();
  if (int error = c.dupes.Flush(); error != 0) {
    c.log(Logged(name) + " left in the inbound: the duplicate history cannot be written");
    result.failed = true;
    return;
  }
  const std::filesystem::path path = c.paths.inbound / name;
  if (fate == PacketFate::kTossed) {
    if (platform::RemovePath(path) == 0) ++result.packets;
    platform::SyncFolder(c.paths.inbound);
    NetworkStep();
    return;
  }
  std::string placed;
  if (int error = platform::MoveInto(path, c.paths.kept, name, &placed); error != 0) {
    c.log(Logged(name) + " cannot be kept aside (error " + std::to_string(error) + ")");
    result.failed = true;
    return;
  }
  ++result.kept;
}

PacketFate Worst(PacketFate a, PacketFate b) {
  if (a == PacketFate::kRefused || b == PacketFate::kRefused) return PacketFate::kRefused;
  if (a == PacketFate::kKept || b == PacketFate::kKept) return PacketFate::kKept;
  return PacketFate::kTossed;
}

PacketFate TossBundle(PassContext& c, const std::string& name, TossResult& result) {
  PacketFate fate = PacketFate::kTossed;
  const platform::BundleRead read = platform::ReadBundle(
      c.paths.inbound / name, {},
      [&](std::string_view entry, platform::BundleEntry what, std::string bytes) {
        const std::string shown = Logged(name) + "/" + Logged(entry);
        if (what != platform::BundleEntry::kWhole || !ftn::IsSafeInboundName(entry) ||
            ftn::ClassifyInbound(entry) != ftn::InboundKind::kPacket) {
          c.log("Bundle entry " + shown + " is no sound packet");
          fate = PacketFate::kKept;
          return;
        }
        ftn::MemorySource source(bytes);
        fate = Worst(fate, TossPacket(c, source, shown, result));
      });
  if (read == platform::BundleRead::kNotRead) {
    c.log("Bundle " + Logged(name) + " is no zip archive");
    return PacketFate::kKept;
  }
  if (read == platform::BundleRead::kCut) {
    c.log("Bundle " + Logged(name) + " is damaged or too big: the rest not read");
    return PacketFate::kKept;
  }
  return fate;
}

}  // namespace

bool SamePacketPassword(std::string_view a, std::string_view b) {
  unsigned char differ = 0;
  for (std::size_t i = 0; i < ftn::kPasswordSize; ++i) differ |= Folded(a, i) ^ Folded(b, i);
  return differ == 0;
}

PacketFate TossPacket(PassContext& c, ftn::ByteSource& source, std::string_view name,
                      TossResult& result) {
  ftn::PacketReader reader(source);
  ftn::PacketHeader header;
  if (!reader.ReadHeader(&header)) {
    c.log("Packet " + Logged(name) + " kept aside: " + reader.error());
    return PacketFate::kKept;
  }
  const ftn::Address& uplink = c.setup.uplink.address;
  const ftn::Address from = WithZone(header.origin, uplink.zone);
  const ftn::Address to = WithZone(header.destination, uplink.zone);
  // Both tests run whatever the first says, so the time taken tells nothing.
  const bool password = SamePacketPassword(header.password, c.setup.PacketPassword());
  if (!ftn::SameSystem(from, uplink) || !ftn::SameSystem(to, c.setup.address)) {
    c.log("Packet " + Logged(name) + " refused: from " + ftn::FormatAddress(from) + " to " +
          ftn::FormatAddress(to));
    return PacketFate::kRefused;
  }
  if (!password) {
    c.log("Packet " + Logged(name) + " refused: its password is not the uplink's");
    return PacketFate::kRefused;
  }
  Tosser tosser(c, header, result);
  PacketFate fate = PacketFate::kTossed;
  const int before = result.messages + result.bad;
  const int duplicates = result.duplicates;
  ftn::PackedMessage message;
  for (;;) {
    const ftn::PacketReader::Next next = reader.ReadMessage(&message);
    if (next == ftn::PacketReader::Next::kEnd) break;
    if (next == ftn::PacketReader::Next::kDamaged) {
      c.log("Packet " + Logged(name) + " kept aside: " + reader.error());
      fate = PacketFate::kKept;
      break;
    }
    if (!tosser.Toss(message)) fate = PacketFate::kKept;
  }
  c.log("Tossed " + Logged(name) + ": " +
        Counted(result.messages + result.bad - before, "message(s)") + ", " +
        Counted(result.duplicates - duplicates, "duplicate(s)"));
  return fate;
}

TossResult TossInbound(PassContext& c) {
  TossResult result;
  if (!c.state.tossing.empty()) {
    c.recovering = true;
    c.log("The toss of " + Logged(c.state.tossing) + " was cut short: it is finished now");
  }
  for (const std::string& name : platform::ListFolder(c.paths.inbound)) {
    if (!ftn::IsSafeInboundName(name)) continue;
    const ftn::InboundKind kind = ftn::ClassifyInbound(name);
    if (kind != ftn::InboundKind::kPacket && kind != ftn::InboundKind::kBundle) continue;
    PacketFate fate = PacketFate::kTossed;
    if (c.state.tossing != name) {
      c.state.tossing = name;
      if (int error = SaveState(c.paths.state, c.state); error != 0) {
        c.log("NETWORK.DAT cannot be written (error " + std::to_string(error) +
              "): nothing tossed");
        result.failed = true;
        return result;
      }
    }
    try {
      if (kind == ftn::InboundKind::kBundle) {
        fate = TossBundle(c, name, result);
      } else {
        platform::FileReader reader;
        if (reader.Open(c.paths.inbound / name) != 0) continue;
        FileSource source(reader);
        fate = TossPacket(c, source, name, result);
        if (reader.error() != 0) {
          c.log(Logged(name) + " left in the inbound: read error " +
                std::to_string(reader.error()));
          result.failed = true;
          c.store.Sync();
          c.dupes.Flush();
          continue;
        }
      }
    } catch (const core::BoardError& error) {
      // What was written stays written; the packet is tossed again next
      // time, its duplicates known.
      c.log(Logged(name) + " left in the inbound: error " + std::to_string(error.number()));
      result.failed = true;
      try {
        c.store.Sync();
      } catch (const core::BoardError&) {
      }
      c.dupes.Flush();
      return result;
    }
    Finish(c, name, fate, result);
    if (result.failed) return result;
  }
  if (!c.state.tossing.empty()) {
    c.state.tossing.clear();
    if (int error = SaveState(c.paths.state, c.state); error != 0) {
      c.log("NETWORK.DAT cannot be written (error " + std::to_string(error) + ")");
    }
  }
  return result;
}

}  // namespace echo
