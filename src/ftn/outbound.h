// File names of the Binkley-style outbound the mailer (binkd) sends from,
// made only from parsed addresses, so that no name can leave its folder;
// and the check of a file name that arrived in the inbound from outside.
//
//   outbound/                      the home zone of the home domain
//   outbound.002/                  another zone: its number in 3 hex digits
//   othernet.015/                  a zone of another domain (beside outbound/)
//     00c80064.out                 net 200 node 100: netmail packet, normal
//     00c80064.cut .hut .dut .iut  crash, hold, direct, immediate
//     00c80064.flo .clo .hlo ...   the files to send (flow file)
//     00c80064.bsy                 busy flag while a program works on the node
//     00c80064.pnt/0000000c.out    point 12 of that node
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ftn/address.h"

namespace ftn {

struct OutboundLayout {
  std::string base = "outbound";  // the home folder's name, relative to the mail root
  std::uint16_t home_zone = 1;
  std::string home_domain;  // a domain of the addresses that uses `base` ("" = any)
};

enum class Flavour { kNormal, kCrash, kHold, kDirect, kImmediate };
enum class OutboundFile { kNetmail, kFlow, kBusy, kRequest };

// The path below the mail root, "outbound.002/00c80064.pnt/0000000c.out";
// nullopt for a zone above 0xFFF (three hex digits cannot name it) or a
// base that is not a plain folder name.
std::optional<std::string> OutboundPath(const OutboundLayout& layout, const Address& address,
                                        OutboundFile file, Flavour flavour = Flavour::kNormal);

// The zone's folder alone ("outbound", "outbound.002", "othernet.015").
std::optional<std::string> OutboundFolder(const OutboundLayout& layout, const Address& address);

// A name that arrived from outside (a packet, a bundle, a file a link sent):
// 1 to 255 bytes of printable ASCII, no '/' or '\', not starting with '.'
// (so neither "." nor ".." nor a hidden file). Anything else is refused.
bool IsSafeInboundName(std::string_view name);

enum class InboundKind { kPacket, kBundle, kTic, kOther };
// *.pkt; the archived mail bundles *.mo0-*.su9 (a weekday and a digit or
// letter); *.tic; everything else. Case does not matter.
InboundKind ClassifyInbound(std::string_view name);

}  // namespace ftn
