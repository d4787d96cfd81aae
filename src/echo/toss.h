// The tosser: the packets binkd left in the inbound, bare (*.pkt) or in the
// daily zip bundles (*.mo0 ... *.su9), into the board's groups.
//
// A packet is tossed only when its header names the uplink as its sender,
// this board as its addressee and the uplink's packet password (compared
// in constant time, without regard to case); any other is refused and kept
// aside untouched. Each message of a tossed packet then goes:
//  - echomail of an area the board carries into the area's group, with its
//    author (and his system, "Name@2:300/7"), addressee (a local user of
//    that name gets it as his), subject, date, reply link (its REPLY found
//    among the group's MSGIDs, the parent's reply count raised) and text;
//    echomail of another area into the bad group, its area named first;
//  - netmail to this board into the netmail group as private mail, with a
//    mail-waiting notice when a local user of that name has an account
//    (to nobody else's: one who has none leaves it for the SysOp); netmail
//    for another system into the bad group;
//  - a message seen before (its MSGID in the duplicate history or already in
//    the group; one without a MSGID by its header) nowhere.
// A packet that breaks off, oversteps a field or holds a message the board
// could store nowhere keeps what was sound tossed, and is kept aside whole
// with a NODE.LOG line; so is a bundle with any such packet or any entry
// that is not a packet. Tossed or kept, it leaves the inbound only after
// what it carried (and the duplicate history) is on disk; an error of the
// message base leaves it in the inbound for the next pass.
#pragma once

#include <string>
#include <string_view>

#include "echo/pass_context.h"
#include "ftn/packet.h"

namespace echo {

struct TossResult {
  int packets = 0;   // tossed and deleted
  int messages = 0;  // stored in their groups
  int duplicates = 0;
  int bad = 0;          // stored in the bad group
  int kept = 0;         // packets and bundles kept aside (damaged, refused)
  bool failed = false;  // an error of the message base stopped the toss
};

TossResult TossInbound(PassContext& context);

// What became of one packet.
enum class PacketFate {
  kTossed,   // every message stored (or a duplicate)
  kKept,     // damaged, or a message stored nowhere: the sound ones tossed
  kRefused,  // not from the uplink, or not with its password: nothing tossed
};
// Tosses one packet read from `source`; `name` is for NODE.LOG. Errors of the
// message base throw core::BoardError.
PacketFate TossPacket(PassContext& context, ftn::ByteSource& source, std::string_view name,
                      TossResult& result);

// The packet passwords compared as the tosser does: the first 8 characters,
// case-blind, in a time that does not depend on where they differ.
bool SamePacketPassword(std::string_view a, std::string_view b);

}  // namespace echo
