// FidoNet-technology addresses: zone:net/node.point@domain, read strictly
// (bounded numbers, a clear reason when a text is not an address), written
// in the forms the kludge lines and a board user's "Name@address" use.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ftn {

// Each number is at most kMaxAddressNumber; the zone is at least 1. The
// domain is empty or 1 to 8 of a-z, 0-9, '-' and '_', kept in lower case, so
// that it can name an outbound folder and never a path.
inline constexpr std::uint16_t kMaxAddressNumber = 32767;
inline constexpr std::size_t kMaxDomainLength = 8;

struct Address {
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
  std::string domain;

  bool IsPoint() const { return point != 0; }
  // The node a point belongs to (the address itself for a node).
  Address Boss() const { return Address{zone, net, node, 0, domain}; }

  friend bool operator==(const Address&, const Address&) = default;
  friend auto operator<=>(const Address&, const Address&) = default;
};

// "2:200/100", "2:200/100.5", "2:200/100.0@fidonet". Blanks around the text
// are allowed; nothing else. On failure `error` (when given) says why.
std::optional<Address> ParseAddress(std::string_view text, std::string* error = nullptr);

// True when `domain` is a domain as Address keeps it (empty allowed).
bool IsValidDomain(std::string_view domain);

enum class AddressForm {
  k3D,  // zone:net/node, as INTL writes it
  k4D,  // zone:net/node, and .point when it is not 0 (Origin line, MSGID)
  k5D,  // the 4D form and @domain when there is one
};
std::string FormatAddress(const Address& address, AddressForm form = AddressForm::k5D);

// Two addresses are the same system when zone, net, node and point agree and
// the domains do, an empty domain agreeing with any (most kludges carry none).
bool SameSystem(const Address& a, const Address& b);

// A board user's To: for mail to another system: "Name@2:200/100[.5]".
// The name is trimmed and must be 1 to kMaxNameLength bytes with no control
// byte; the address is the rest after the first '@' that a whole address
// follows ("Bob@2:200/100@fidonet", "gate@host.com@2:200/100").
inline constexpr std::size_t kMaxNameLength = 35;
struct RemoteRecipient {
  std::string name;
  Address address;
};
std::optional<RemoteRecipient> ParseRemoteRecipient(std::string_view text,
                                                    std::string* error = nullptr);
std::string FormatRemoteRecipient(const RemoteRecipient& recipient);

}  // namespace ftn
