// The full addresses of a netmail message: its header has only net and
// node of both ends; the zones come from the INTL kludge (destination first,
// then origin), the points from FMPT and TOPT. What the board sends carries
// these kludges; what it receives is resolved from them.
#pragma once

#include <cstdint>
#include <vector>

#include "ftn/address.h"
#include "ftn/message_body.h"
#include "ftn/packet.h"

namespace ftn {

struct NetmailEnds {
  Address from, to;
  bool intl = false;  // the zones came from INTL (else from the packet or the default)
};

// Without INTL (or with one that does not parse) the zones are those of the
// packet header, or `default_zone` where it has none.
NetmailEnds ResolveNetmail(const PackedMessage& message, const MessageBody& body,
                           const PacketHeader& packet, std::uint16_t default_zone);

// INTL always (mail between zones needs it and it harms none), FMPT and TOPT
// for the ends that are points; and the net/node of the message header.
std::vector<Kludge> NetmailKludges(const Address& from, const Address& to);
void SetNetmailHeader(PackedMessage& message, const Address& from, const Address& to);

}  // namespace ftn
