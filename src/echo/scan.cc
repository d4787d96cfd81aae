#include "echo/scan.h"

#include <algorithm>

#include "echo/mail_text.h"
#include "ftn/charset.h"
#include "ftn/message_body.h"
#include "ftn/msgid.h"
#include "ftn/netmail.h"
#include "platform/mail_folder.h"

namespace echo {

namespace {

// The board has no product code of its own: 0xFE is the one for those that have none.
constexpr std::uint16_t kProductCode = 0xFE;
constexpr double kStaleBusySeconds = 12 * 3600;  // binkd keeps its own flags fresh
constexpr std::size_t kLargestWaitingPacket = std::size_t{512} << 20;

std::string Cut(std::string_view text, std::size_t width) {
  std::string cut(text.substr(0, std::min(width, text.size())));
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut;
}

struct Outgoing {
  std::string group, area;  // area empty: netmail
  BaseMessage message;
  Identity identity;
};

// The remote addressee of a message of the netmail group: its To: is
// "Name@address" of a system other than this one.
std::optional<ftn::RemoteRecipient> RemoteAddressee(const NetworkSetup& setup,
                                                    const BaseMessage& m) {
  std::optional<ftn::RemoteRecipient> to = ftn::ParseRemoteRecipient(m.to_name);
  if (!to || ftn::SameSystem(to->address, setup.address)) return std::nullopt;
  return to;
}

// Written by a caller here, and meant for the network.
bool Leaves(const NetworkSetup& setup, std::string_view area, const BaseMessage& m) {
  if (m.from_id == kNoUser || m.deleted) return false;
  if (area.empty()) return RemoteAddressee(setup, m).has_value();
  return !m.is_private;  // a private message in an echo stays on this board
}

constexpr char kBusyMark[] = "veko\n";  // what the board writes in a busy flag

// The node's busy flag, taken for as long as it lives; binkd leaves a node
// alone while it is there. One the board wrote is left by a pass that was
// cut short (a pass runs only under NETWORK.LCK, so no other is on); one
// of binkd's is taken for stale only when it is old.
class BusyFlag {
 public:
  explicit BusyFlag(std::filesystem::path path) : path_(std::move(path)) {
    error_ = platform::CreateExclusive(path_, kBusyMark);
    if (error_ == platform::kFileExists) {
      const std::optional<double> age = platform::FileAge(path_);
      const bool ours = platform::ReadSmallFile(path_, 64) == std::string(kBusyMark);
      if (((age && *age > kStaleBusySeconds) || ours) && platform::RemovePath(path_) == 0) {
        error_ = platform::CreateExclusive(path_, kBusyMark);
      }
    }
    NetworkStep();
  }
  ~BusyFlag() {
    if (error_ == 0) platform::RemovePath(path_);
  }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
  int error() const { return error_; }

 private:
  std::filesystem::path path_;
  int error_ = 0;
};

std::filesystem::path Temporary(const std::filesystem::path& packet) {
  std::filesystem::path temp = packet;
  temp += ".tmp";
  return temp;
}

std::string ErrorText(int error) { return "error " + std::to_string(error); }

// Puts the packed messages into the uplink's .out and moves the marks.
void Place(PassContext& c, const std::string& messages,
           const std::map<std::string, std::int32_t>& marks, ScanResult& result) {
  auto fail = [&](const std::string& why) {
    c.log("Network mail not packed: " + why);
    result.failed = true;
  };
  const ftn::Address& uplink = c.setup.uplink.address;
  const std::optional<std::string> out =
      ftn::OutboundPath(c.paths.layout, uplink, ftn::OutboundFile::kNetmail);
  const std::optional<std::string> bsy =
      ftn::OutboundPath(c.paths.layout, uplink, ftn::OutboundFile::kBusy);
  if (!out || !bsy) return fail("the uplink's address has no outbound name");
  const std::filesystem::path target = c.paths.mail_root / *out;
  if (int error = platform::MakeFolders(target.parent_path()); error != 0) {
    return fail("the outbound cannot be made (" + ErrorText(error) + ")");
  }
  const BusyFlag busy(c.paths.mail_root / *bsy);
  if (busy.error() == platform::kFileExists) {
    result.busy = true;
    return;
  }
  if (busy.error() != 0)
    return fail("the busy flag cannot be made (" + ErrorText(busy.error()) + ")");

  std::string bytes;
  if (platform::PathExists(target)) {
    // The packet still waiting for binkd: these messages go after its own.
    const std::optional<std::string> waiting =
        platform::ReadSmallFile(target, kLargestWaitingPacket);
    if (!waiting) return fail(target.filename().string() + " cannot be read");
    const ftn::ReadResult read = ftn::ReadPacket(*waiting);
    if (!read.header_ok || !read.error.empty() || waiting->size() < ftn::kPacketHeaderSize + 2 ||
        waiting->substr(waiting->size() - 2) != ftn::kPacketTerminator) {
      return fail(target.filename().string() + " in the outbound is damaged");
    }
    bytes = waiting->substr(0, waiting->size() - 2);
  } else {
    bytes = ftn::EncodePacketHeader(UplinkHeader(c.setup, c.now));
  }
  bytes += messages;
  bytes += ftn::kPacketTerminator;

  const std::filesystem::path temp = Temporary(target);
  if (int error = platform::WriteSynced(temp, bytes); error != 0) {
    platform::RemovePath(temp);
    return fail("the packet cannot be written (" + ErrorText(error) + ")");
  }
  NetworkStep();
  c.state.pending = NetworkState::Pending{target.string(), marks};
  if (int error = SaveState(c.paths.state, c.state); error != 0) {
    c.state.pending.reset();
    platform::RemovePath(temp);
    return fail("NETWORK.DAT cannot be written (" + ErrorText(error) + ")");
  }
  if (int error = platform::RenamePath(temp, target); error != 0) {
    // Not placed: the pending record goes before the packet does, and if it
    // cannot, the packet left beside tells the next pass so.
    c.state.pending.reset();
    if (SaveState(c.paths.state, c.state) == 0) platform::RemovePath(temp);
    return fail("the packet cannot be placed (" + ErrorText(error) + ")");
  }
  platform::SyncFolder(target.parent_path());
  NetworkStep();
  c.state.scanned = marks;
  c.state.pending.reset();
  if (int error = SaveState(c.paths.state, c.state); error != 0) {
    // Placed; the next pass takes the marks from the pending record.
    c.state.pending = NetworkState::Pending{target.string(), marks};
    c.log("NETWORK.DAT cannot be written (" + ErrorText(error) + ")");
  }
}

// Marks moved with nothing to place.
void SaveMarks(PassContext& c, const std::map<std::string, std::int32_t>& marks,
               ScanResult& result) {
  if (marks == c.state.scanned) return;
  const std::map<std::string, std::int32_t> kept = c.state.scanned;
  c.state.scanned = marks;
  if (int error = SaveState(c.paths.state, c.state); error != 0) {
    c.state.scanned = kept;
    c.log("NETWORK.DAT cannot be written (" + ErrorText(error) + ")");
    result.failed = true;
  }
}

}  // namespace

ftn::PacketHeader UplinkHeader(const NetworkSetup& setup, const ftn::PacketDate& now) {
  ftn::PacketHeader header;
  header.origin = setup.address;
  header.destination = setup.uplink.address;
  header.created = now;
  header.password = setup.PacketPassword();
  header.product_code = kProductCode;
  return header;
}

std::optional<ftn::PackedMessage> PackMessage(const NetworkSetup& setup, std::string_view area,
                                              const BaseMessage& message, const Identity& identity,
                                              const ftn::PacketDate& now) {
  ftn::PackedMessage packed;
  ftn::MessageBody body;
  const ftn::Address& own = setup.address;
  std::optional<ftn::RemoteRecipient> to = ftn::ParseRemoteRecipient(message.to_name);
  if (area.empty()) {
    to = RemoteAddressee(setup, message);
    if (!to) return std::nullopt;
    body.kludges = ftn::NetmailKludges(own, to->address);
    ftn::SetNetmailHeader(packed, own, to->address);
    packed.attributes = ftn::kAttributePrivate;
  } else {
    body.area = std::string(area);
    packed.orig_net = own.net;
    packed.orig_node = own.node;
    packed.dest_net = setup.uplink.address.net;
    packed.dest_node = setup.uplink.address.node;
  }
  if (!identity.msgid.empty()) body.kludges.push_back(ftn::Kludge::Make("MSGID", identity.msgid));
  if (!identity.reply.empty()) body.kludges.push_back(ftn::Kludge::Make("REPLY", identity.reply));
  body.kludges.push_back(ftn::Cp437Kludge());
  body.kludges.push_back(ftn::Kludge::Make("PID", kTearText));
  body.lines = OutgoingLines(message.lines);
  body.tear = kTearText;
  if (!area.empty()) {
    body.origin =
        OriginText(setup.origin.empty() ? std::string("A VEKO board") : setup.origin, own);
    ftn::AddExportControl(body, own, {setup.uplink.address});
  }
  // "Name@address" was how a caller here addressed him; the name is what travels.
  packed.to = Cut(to ? to->name : message.to_name, ftn::kNameFieldSize - 1);
  packed.from = Cut(message.from_name, ftn::kNameFieldSize - 1);
  packed.subject = Cut(message.subject, ftn::kSubjectFieldSize - 1);
  packed.date_time =
      ftn::FormatMessageDate(BoardDate(message.post_date, message.post_time).value_or(now));
  packed.text = ftn::ComposeBody(body);
  return packed;
}

int SettlePending(PassContext& c) {
  // A busy flag of the board's own is left by a pass cut short: binkd would
  // leave the node alone for as long as it stays.
  const std::optional<std::string> bsy =
      ftn::OutboundPath(c.paths.layout, c.setup.uplink.address, ftn::OutboundFile::kBusy);
  if (bsy && platform::ReadSmallFile(c.paths.mail_root / *bsy, 64) == std::string(kBusyMark)) {
    platform::RemovePath(c.paths.mail_root / *bsy);
  }
  if (!c.state.pending) {
    // A packet written beside its place by a pass cut short before it was
    // pending: never placed, and made again with the next.
    const std::optional<std::string> out =
        ftn::OutboundPath(c.paths.layout, c.setup.uplink.address, ftn::OutboundFile::kNetmail);
    if (out) platform::RemovePath(Temporary(c.paths.mail_root / *out));
    return 0;
  }
  const std::filesystem::path temp = Temporary(c.state.pending->packet);
  if (platform::PathExists(temp)) {
    // Never placed: its messages are packed again, with the MSGIDs they have.
    platform::RemovePath(temp);
    NetworkStep();
  } else {
    for (const auto& [group, number] : c.state.pending->scanned) c.state.scanned[group] = number;
  }
  c.state.pending.reset();
  return SaveState(c.paths.state, c.state);
}

ScanResult ScanGroups(PassContext& c) {
  ScanResult result;
  std::vector<std::pair<std::string, std::string>> groups;  // group, area tag
  for (const EchoArea& area : c.setup.areas) groups.emplace_back(area.group, area.tag);
  if (!c.setup.netmail_group.empty()) groups.emplace_back(c.setup.netmail_group, "");

  std::map<std::string, std::int32_t> marks = c.state.scanned;
  std::vector<Outgoing> outgoing;
  for (const auto& [group, area] : groups) {
    const MailStore::Span span = c.store.GroupSpan(group);
    const auto mark = c.state.scanned.find(group);
    if (mark == c.state.scanned.end()) {
      marks[group] = span.highest;  // a group new to the network sends nothing from before
      continue;
    }
    for (std::int32_t n = std::max(mark->second, span.lowest - 1) + 1; n > 0 && n <= span.highest;
         ++n) {
      std::optional<BaseMessage> m = c.store.Read(group, n, false);
      if (!m || !Leaves(c.setup, area, *m)) continue;
      m = c.store.Read(group, n, true);
      if (m) outgoing.push_back({group, area, std::move(*m), {}});
    }
    marks[group] = std::max(mark->second, span.highest);
  }
  if (outgoing.empty()) {
    SaveMarks(c, marks, result);
    return result;
  }

  // MSGIDs: the serials are counted out in NETWORK.DAT before any is used.
  std::vector<std::size_t> unnamed;
  for (std::size_t i = 0; i < outgoing.size(); ++i) {
    Outgoing& o = outgoing[i];
    if (std::optional<Identity> known = c.store.LoadIdentity(o.group, o.message.number)) {
      o.identity = *known;
    } else {
      unnamed.push_back(i);
    }
  }
  if (!unnamed.empty()) {
    const ftn::MsgIdCounter before = c.state.counter;
    std::vector<std::uint32_t> serials;
    for (std::size_t k = 0; k < unnamed.size(); ++k) {
      serials.push_back(ftn::NextMsgIdSerial(c.state.counter, c.unix_now));
    }
    if (int error = SaveState(c.paths.state, c.state); error != 0) {
      c.state.counter = before;
      c.log("NETWORK.DAT cannot be written (" + ErrorText(error) + ")");
      result.failed = true;
      return result;
    }
    for (std::size_t k = 0; k < unnamed.size(); ++k) {
      Outgoing& o = outgoing[unnamed[k]];
      o.identity.number = o.message.number;
      o.identity.msgid = ftn::FormatMsgId(c.setup.address, serials[k]);
      if (o.message.reply_to > 0) {
        if (std::optional<Identity> parent = c.store.LoadIdentity(o.group, o.message.reply_to)) {
          o.identity.reply = parent->msgid;
        }
      }
      c.store.SaveIdentity(o.group, o.identity);
      NetworkStep();
    }
    c.store.Sync();
  }

  std::string packed;
  int echomail = 0, netmail = 0;
  for (const Outgoing& o : outgoing) {
    std::optional<ftn::PackedMessage> message =
        PackMessage(c.setup, o.area, o.message, o.identity, c.now);
    std::string why;
    if (!message || !ftn::AppendPackedMessage(packed, *message, &why)) {
      c.log("Message " + std::to_string(o.message.number) + " of " + o.group +
            " not packed: " + why);
      continue;
    }
    ++(o.area.empty() ? netmail : echomail);
    // Known here from now on, should it ever come back.
    if (!o.area.empty()) c.dupes.Add(ftn::DupeKey(o.area, o.identity.msgid));
  }
  if (packed.empty()) {
    SaveMarks(c, marks, result);
    return result;
  }
  Place(c, packed, marks, result);
  if (!result.busy && !result.failed) {
    result.echomail = echomail;
    result.netmail = netmail;
  }
  return result;
}

}  // namespace echo
