#include "echo/network_file.h"

#include <algorithm>
#include <cctype>

#include "config/record_list.h"
#include "core/board.h"
#include "io/safe_file_name.h"
#include "text/text.h"

namespace echo {

namespace {

constexpr config::RecordListKeys kNetworkKeys{"network", "END_OF_NETWORK=", "", "", "ECHO_TAG="};

// A group file name as GROUP.INI's selection makes it: the first 8
// characters, made safe as a file name; compared in lower case.
std::string GroupName(std::string_view value) {
  std::string name(value.substr(0, 8));
  io::SafeFileName(name, "");
  return text::Lower(name);
}

// An area tag: printable ASCII without blanks, as it must stand on an AREA line.
bool IsTag(std::string_view tag) {
  return !tag.empty() && std::all_of(tag.begin(), tag.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 32 && byte < 127;
  });
}

std::optional<int> Port(const config::IniLine& line) {
  const long long port = text::RoundToInteger(line.number);
  if (port < 1 || port > 65535) return std::nullopt;
  return static_cast<int>(port);
}

}  // namespace

NetworkFile ReadNetworkFile(core::Board& board) {
  NetworkFile file;
  NetworkSetup setup;
  bool any = false, own = false, uplink = false;
  auto problem = [&](std::string text) { file.problems.push_back("NETWORK.INI: " + text); };
  auto address = [&](const config::IniLine& line, ftn::Address& out) {
    std::string why;
    if (std::optional<ftn::Address> parsed = ftn::ParseAddress(line.value, &why)) {
      out = *parsed;
      return true;
    }
    problem(line.key + " " + line.value + " is no address (" + why + ")");
    return false;
  };
  config::ReadRecordList(board, kNetworkKeys, 0, [&](const config::ListLine& entry) {
    const config::IniLine& line = entry.line;
    const std::string& key = line.key;
    const std::string& value = line.value;
    const bool ours =
        key.rfind("NETWORK_", 0) == 0 || key.rfind("UPLINK_", 0) == 0 || key.rfind("ECHO_", 0) == 0;
    any = any || ours;
    if (key == "NETWORK_ADDRESS=") {
      own = address(line, setup.address);
    } else if (key == "UPLINK_ADDRESS=") {
      uplink = address(line, setup.uplink.address);
    } else if (key == "NETWORK_ORIGIN=") {
      setup.origin = value;
    } else if (key == "NETWORK_INBOUND=" && !value.empty()) {
      setup.inbound = value;
    } else if (key == "NETWORK_OUTBOUND=" && !value.empty()) {
      setup.outbound = value;
    } else if (key == "NETWORK_KEPT=" && !value.empty()) {
      setup.kept = value;
    } else if (key == "NETWORK_NETMAIL=") {
      setup.netmail_group = value.empty() ? "" : GroupName(value);
    } else if (key == "NETWORK_BAD=") {
      setup.bad_group = value.empty() ? "" : GroupName(value);
    } else if (key == "NETWORK_BINKP_PORT=" || key == "UPLINK_PORT=") {
      if (std::optional<int> port = Port(line)) {
        (key == "UPLINK_PORT=" ? setup.uplink.port : setup.binkp_port) = *port;
      } else {
        problem(key + " " + value + " is no port number");
      }
    } else if (key == "UPLINK_HOST=") {
      setup.uplink.host = value;
    } else if (key == "UPLINK_PASSWORD=") {
      setup.uplink.password = value;
    } else if (key == "ECHO_GROUP=") {
      const std::string group = GroupName(value);
      if (!IsTag(entry.name)) {
        problem("ECHO_GROUP=" + value + " has no area tag before it");
      } else if (group.empty()) {
        problem("ECHO_TAG=" + entry.name + " has no group");
      } else if (setup.AreaByTag(entry.name) != nullptr) {
        problem("ECHO_TAG=" + entry.name + " comes twice: the first is kept");
      } else if (setup.AreaByGroup(group) != nullptr) {
        problem("ECHO_GROUP=" + value + " carries two areas: the first is kept");
      } else {
        setup.areas.push_back({entry.name, group});
      }
    }
    return true;
  });
  if (!any) return file;
  if (!own) problem("NETWORK_ADDRESS= is missing or wrong: no mail is tossed or packed");
  if (!uplink) problem("UPLINK_ADDRESS= is missing or wrong: no mail is tossed or packed");
  if (!own || !uplink) return file;
  // The groups with a part of their own keep to it.
  std::erase_if(setup.areas, [&](const EchoArea& area) {
    if (area.group != setup.netmail_group && area.group != setup.bad_group) return false;
    problem("ECHO_GROUP=" + area.group + " is the netmail or bad group: area " + area.tag +
            " is not carried");
    return true;
  });
  if (!setup.netmail_group.empty() && setup.netmail_group == setup.bad_group) {
    problem("NETWORK_BAD= is the netmail group: mail for unknown areas stays in its packet");
    setup.bad_group.clear();
  }
  file.setup = std::move(setup);
  return file;
}

}  // namespace echo
