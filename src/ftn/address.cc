#include "ftn/address.h"

#include <cctype>

namespace ftn {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool Fail(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
  return false;
}

std::nullopt_t Refuse(std::string* error, std::string reason) {
  Fail(error, std::move(reason));
  return std::nullopt;
}

// Digits at `at` up to the first non-digit; false unless 1 to 5 digits of a
// value no larger than kMaxAddressNumber.
bool Number(std::string_view text, std::size_t& at, std::uint16_t& value, const char* what,
            std::string* error) {
  const std::size_t start = at;
  std::uint32_t v = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    v = v * 10 + static_cast<std::uint32_t>(text[at] - '0');
    ++at;
    if (at - start > 5) return Fail(error, std::string(what) + " has too many digits");
  }
  if (at == start) return Fail(error, std::string(what) + " is missing");
  if (v > kMaxAddressNumber) return Fail(error, std::string(what) + " is above 32767");
  value = static_cast<std::uint16_t>(v);
  return true;
}

bool Expect(std::string_view text, std::size_t& at, char c, const char* reason,
            std::string* error) {
  if (at < text.size() && text[at] == c) {
    ++at;
    return true;
  }
  return Fail(error, reason);
}

}  // namespace

bool IsValidDomain(std::string_view domain) {
  if (domain.size() > kMaxDomainLength) return false;
  for (char c : domain) {
    if (!(std::islower(static_cast<unsigned char>(c)) ||
          std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '_')) {
      return false;
    }
  }
  return true;
}

std::optional<Address> ParseAddress(std::string_view text, std::string* error) {
  text = Trimmed(text);
  Address a;
  std::size_t at = 0;
  if (!Number(text, at, a.zone, "the zone", error)) return std::nullopt;
  if (a.zone == 0) return Refuse(error, "the zone is 0");
  if (!Expect(text, at, ':', "':' must follow the zone", error)) return std::nullopt;
  if (!Number(text, at, a.net, "the net", error)) return std::nullopt;
  if (!Expect(text, at, '/', "'/' must follow the net", error)) return std::nullopt;
  if (!Number(text, at, a.node, "the node", error)) return std::nullopt;
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (!Number(text, at, a.point, "the point", error)) return std::nullopt;
  }
  if (at < text.size() && text[at] == '@') {
    ++at;
    std::string domain;
    for (; at < text.size(); ++at)
      domain += static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
    if (domain.empty()) return Refuse(error, "the domain after '@' is empty");
    if (!IsValidDomain(domain)) {
      return Refuse(error, "the domain must be 1 to 8 letters, digits, '-' or '_'");
    }
    a.domain = std::move(domain);
  }
  if (at != text.size()) return Refuse(error, "unexpected text after the address");
  return a;
}

std::string FormatAddress(const Address& a, AddressForm form) {
  std::string text =
      std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (form == AddressForm::k3D) return text;
  if (a.point != 0) text += "." + std::to_string(a.point);
  if (form == AddressForm::k5D && !a.domain.empty()) text += "@" + a.domain;
  return text;
}

bool SameSystem(const Address& a, const Address& b) {
  return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point &&
         (a.domain.empty() || b.domain.empty() || a.domain == b.domain);
}

std::optional<RemoteRecipient> ParseRemoteRecipient(std::string_view text, std::string* error) {
  text = Trimmed(text);
  for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    std::optional<Address> address = ParseAddress(text.substr(at + 1), nullptr);
    if (!address) continue;
    const std::string_view name = Trimmed(text.substr(0, at));
    if (name.empty()) return Refuse(error, "the name before '@' is empty");
    if (name.size() > kMaxNameLength) return Refuse(error, "the name is longer than 35 characters");
    for (unsigned char c : name) {
      if (c < 0x20 || c == 0x7F) return Refuse(error, "the name holds a control character");
    }
    return RemoteRecipient{std::string(name), *address};
  }
  return Refuse(error, "no address follows an '@'");
}

std::string FormatRemoteRecipient(const RemoteRecipient& recipient) {
  return recipient.name + "@" + FormatAddress(recipient.address, AddressForm::k5D);
}

}  // namespace ftn
