#include "ftn/netmail.h"

#include <cctype>
#include <string>

namespace ftn {

namespace {

std::uint16_t Point(const MessageBody& body, std::string_view tag) {
  const Kludge* k = body.Find(tag);
  if (k == nullptr) return 0;
  std::string_view value = k->Value();
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  if (value.empty() || value.size() > 5) return 0;
  std::uint32_t v = 0;
  for (char c : value) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return v <= kMaxAddressNumber ? static_cast<std::uint16_t>(v) : 0;
}

}  // namespace

NetmailEnds ResolveNetmail(const PackedMessage& message, const MessageBody& body,
                           const PacketHeader& packet, std::uint16_t default_zone) {
  NetmailEnds ends;
  ends.from = {packet.origin.zone != 0 ? packet.origin.zone : default_zone, message.orig_net,
               message.orig_node, 0, ""};
  ends.to = {packet.destination.zone != 0 ? packet.destination.zone : default_zone,
             message.dest_net, message.dest_node, 0, ""};
  if (const Kludge* intl = body.Find("INTL")) {
    const std::string_view value = intl->Value();
    const std::size_t blank = value.find(' ');
    if (blank != std::string_view::npos) {
      const std::optional<Address> to = ParseAddress(value.substr(0, blank));
      const std::optional<Address> from = ParseAddress(value.substr(blank + 1));
      if (to && from && to->point == 0 && from->point == 0) {
        ends.to = *to;
        ends.from = *from;
        ends.intl = true;
      }
    }
  }
  ends.to.domain.clear();
  ends.from.domain.clear();
  ends.from.point = Point(body, "FMPT");
  ends.to.point = Point(body, "TOPT");
  return ends;
}

std::vector<Kludge> NetmailKludges(const Address& from, const Address& to) {
  std::vector<Kludge> kludges{Kludge::Make(
      "INTL", FormatAddress(to, AddressForm::k3D) + " " + FormatAddress(from, AddressForm::k3D))};
  if (from.point != 0) kludges.push_back(Kludge::Make("FMPT", std::to_string(from.point)));
  if (to.point != 0) kludges.push_back(Kludge::Make("TOPT", std::to_string(to.point)));
  return kludges;
}

void SetNetmailHeader(PackedMessage& message, const Address& from, const Address& to) {
  message.orig_net = from.net;
  message.orig_node = from.node;
  message.dest_net = to.net;
  message.dest_node = to.node;
}

}  // namespace ftn
