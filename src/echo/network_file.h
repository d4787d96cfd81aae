// NETWORK.INI: how the board takes part in a FidoNet-technology network. A
// record list like GROUP.INI (read through the same reader; a missing file
// is looked for inside VEKO.INI), with these keys:
//
//   NETWORK_ADDRESS=     the board's own address: 2:200/100, or 2:200/100.5
//   NETWORK_ORIGIN=      the text of the Origin line; the address is added
//   NETWORK_INBOUND=     the folder binkd leaves received mail in ("inbound")
//   NETWORK_OUTBOUND=    the Binkley-style outbound of the home zone ("outbound")
//   NETWORK_KEPT=        the folder damaged and refused packets are put in ("kept")
//   NETWORK_NETMAIL=     the group file name of the group that carries netmail
//   NETWORK_BAD=         the group file name of the group that keeps echomail
//                        for areas this board does not carry
//   NETWORK_BINKP_PORT=  the port the board's own binkd listens on (24554)
//   UPLINK_ADDRESS=      the one system the board exchanges mail with
//   UPLINK_HOST=         where the uplink's binkd answers (a host name or address)
//   UPLINK_PORT=         its port (24554)
//   UPLINK_PASSWORD=     the session password; its first 8 characters are
//                        also the password of the packets both ways
//   ECHO_TAG=            an echo area's tag, in force for the lines after it
//   ECHO_GROUP=          the group file name of the group that carries the
//                        area of the tag in force
//   END_OF_NETWORK=      ends the list
//
// Who may read and post in a network group is what GROUP.INI says of it.
// Folders are board names (relative to the board directory, or a full path).
#pragma once

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftn/address.h"

namespace core {
struct Board;
}

namespace echo {

inline constexpr int kDefaultBinkpPort = 24554;
inline constexpr std::size_t kPacketPasswordLength = 8;

struct EchoArea {
  std::string tag;    // as written in NETWORK.INI
  std::string group;  // the group file name, lower case
};

struct Uplink {
  ftn::Address address;
  std::string host;
  int port = kDefaultBinkpPort;
  std::string password;  // never logged, never shown
};

struct NetworkSetup {
  ftn::Address address;
  std::string origin;
  std::string inbound = "inbound";
  std::string outbound = "outbound";
  std::string kept = "kept";
  std::string netmail_group;  // empty: the board carries no netmail
  std::string bad_group;      // empty: mail for unknown areas stays in its packet
  int binkp_port = kDefaultBinkpPort;
  Uplink uplink;
  std::vector<EchoArea> areas;

  // Tags and group file names compared without regard to case.
  const EchoArea* AreaByTag(std::string_view tag) const {
    for (const EchoArea& area : areas) {
      if (SameText(area.tag, tag)) return &area;
    }
    return nullptr;
  }
  const EchoArea* AreaByGroup(std::string_view group) const {
    for (const EchoArea& area : areas) {
      if (SameText(area.group, group)) return &area;
    }
    return nullptr;
  }
  // The password of the packets: the session password's first 8 characters.
  std::string PacketPassword() const { return uplink.password.substr(0, kPacketPasswordLength); }

  static bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(a[i])) !=
          std::toupper(static_cast<unsigned char>(b[i])))
        return false;
    }
    return true;
  }
};

struct NetworkFile {
  std::optional<NetworkSetup> setup;  // nullopt: no network (or none usable)
  // What was wrong with the file, one line each, for NODE.LOG; no line
  // names a password.
  std::vector<std::string> problems;
};

// Reads NETWORK.INI. A board without it (and without its keys in VEKO.INI)
// takes part in no network and has no problems; one whose own or uplink
// address is missing or wrong has none either, and says why.
NetworkFile ReadNetworkFile(core::Board& board);

}  // namespace echo
