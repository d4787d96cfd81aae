// The packer: what callers wrote in the network groups since the last scan
// leaves in one packet for the uplink, in the Binkley-style outbound where
// binkd sends it from.
//
// Echomail is every message of an echo group above the group's mark that a
// caller here wrote (not one tossed here, not a deleted or private one);
// netmail, every such message of the netmail group addressed to
// "Name@zone:net/node[.point]" of another system. Each gets its MSGID when it
// is first packed (kept in <group>.ftn before the packet is written, so a
// packet made again carries the same MSGIDs), REPLY when it answers a
// message that had one, CHRS, the tear line, and echomail the AREA and
// Origin lines, SEEN-BY and PATH.
//
// The packet is the uplink's .out: a new one, or the one still waiting
// there with these messages added, written beside it under the node's
// busy flag and renamed into place; the marks move after it, through the
// PENDING record of NETWORK.DAT (network_state.h), so no message leaves twice.
#pragma once

#include <optional>
#include <string>

#include "echo/mail_store.h"
#include "echo/pass_context.h"
#include "ftn/packet.h"

namespace echo {

struct ScanResult {
  int echomail = 0, netmail = 0;  // messages placed in the outbound
  bool busy = false;              // binkd had the node: tried again next time
  bool failed = false;            // an error stopped it (logged)
};

// Settles a packet a pass before this one left PENDING. 0 or a board error.
int SettlePending(PassContext& context);

// The scan. File errors of the outbound or the state are logged and end it
// with `failed`; errors of the message base throw core::BoardError.
ScanResult ScanGroups(PassContext& context);

// The packed message of one message of a network group, as the scan makes
// it (the tests and the benchmark make them the same way). `area` is empty
// for netmail. A message whose stamp cannot be read is dated `now`.
// nullopt for netmail without a remote addressee.
std::optional<ftn::PackedMessage> PackMessage(const NetworkSetup& setup, std::string_view area,
                                              const BaseMessage& message, const Identity& identity,
                                              const ftn::PacketDate& now);

// The header of a packet from the board to its uplink.
ftn::PacketHeader UplinkHeader(const NetworkSetup& setup, const ftn::PacketDate& now);

}  // namespace echo
