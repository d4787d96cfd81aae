#include "ftn/outbound.h"

#include <cctype>
#include <cstdio>

namespace ftn {

namespace {

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

bool PlainFolderName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  for (unsigned char c : name) {
    if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.')) return false;
  }
  return true;
}

const char* Extension(OutboundFile file, Flavour flavour) {
  static const char* const kNetmail[] = {"out", "cut", "hut", "dut", "iut"};
  static const char* const kFlow[] = {"flo", "clo", "hlo", "dlo", "ilo"};
  switch (file) {
    case OutboundFile::kNetmail:
      return kNetmail[static_cast<int>(flavour)];
    case OutboundFile::kFlow:
      return kFlow[static_cast<int>(flavour)];
    case OutboundFile::kBusy:
      return "bsy";
    case OutboundFile::kRequest:
      return "req";
  }
  return "out";
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

std::optional<std::string> OutboundFolder(const OutboundLayout& layout, const Address& address) {
  if (!PlainFolderName(layout.base) || address.zone > 0xFFF || !IsValidDomain(address.domain)) {
    return std::nullopt;
  }
  const bool home_domain =
      address.domain.empty() || layout.home_domain.empty() || address.domain == layout.home_domain;
  if (!home_domain) return address.domain + "." + Hex(address.zone, 3);
  if (address.zone == layout.home_zone) return layout.base;
  return layout.base + "." + Hex(address.zone, 3);
}

std::optional<std::string> OutboundPath(const OutboundLayout& layout, const Address& address,
                                        OutboundFile file, Flavour flavour) {
  std::optional<std::string> folder = OutboundFolder(layout, address);
  if (!folder) return std::nullopt;
  const std::string node = Hex(address.net, 4) + Hex(address.node, 4);
  const std::string ext = Extension(file, flavour);
  if (address.point == 0) return *folder + "/" + node + "." + ext;
  return *folder + "/" + node + ".pnt/" + Hex(address.point, 8) + "." + ext;
}

bool IsSafeInboundName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name.front() == '.') return false;
  for (unsigned char c : name) {
    if (c < 0x21 || c > 0x7E || c == '/' || c == '\\') return false;
  }
  return true;
}

InboundKind ClassifyInbound(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return InboundKind::kOther;
  const std::string ext = Lower(name.substr(dot + 1));
  if (ext == "pkt") return InboundKind::kPacket;
  if (ext == "tic") return InboundKind::kTic;
  if (ext.size() == 3 && std::isalnum(static_cast<unsigned char>(ext[2]))) {
    for (const char* day : {"mo", "tu", "we", "th", "fr", "sa", "su"}) {
      if (ext.compare(0, 2, day) == 0) return InboundKind::kBundle;
    }
  }
  return InboundKind::kOther;
}

}  // namespace ftn
