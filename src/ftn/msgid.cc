#include "ftn/msgid.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ftn/le_fields.h"

namespace ftn {

std::uint32_t NextMsgIdSerial(MsgIdCounter& counter, std::int64_t unix_seconds) {
  const std::uint32_t clock =
      static_cast<std::uint32_t>(std::clamp<std::int64_t>(unix_seconds, 0, 0xFFFFFFFF));
  // After the largest serial the count starts again at 1 (once in a
  // lifetime of the board at any rate it could make them).
  std::uint32_t next = counter.last == 0xFFFFFFFF ? 1 : counter.last + 1;
  if (clock > next && counter.last != 0xFFFFFFFF) next = clock;
  counter.last = next;
  return next;
}

std::string FormatMsgId(const Address& origin, std::uint32_t serial) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", serial);
  return FormatAddress(origin, AddressForm::k5D) + " " + hex;
}

std::optional<MsgId> ParseMsgId(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  const std::size_t blank = value.rfind(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  std::string_view origin = value.substr(0, blank);
  while (!origin.empty() && origin.back() == ' ') origin.remove_suffix(1);
  const std::string_view serial = value.substr(blank + 1);
  if (origin.empty() || serial.empty() || serial.size() > 8) return std::nullopt;
  MsgId id;
  for (char c : serial) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const int digit =
        std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    id.serial = (id.serial << 4) | static_cast<std::uint32_t>(digit);
  }
  id.origin = std::string(origin);
  id.address = ParseAddress(origin);
  return id;
}

std::uint64_t DupeKey(std::string_view area, std::string_view identity) {
  // FNV-1a over the upper-cased area, a separator and the identity.
  std::uint64_t hash = 14695981039346656037ull;
  auto mix = [&](unsigned char c) {
    hash ^= c;
    hash *= 1099511628211ull;
  };
  for (unsigned char c : area) mix(static_cast<unsigned char>(std::toupper(c)));
  mix(0);
  for (unsigned char c : identity) mix(c);
  return hash;
}

bool DupeHistory::Add(std::uint64_t key) {
  if (capacity_ == 0 || !keys_.insert(key).second) return false;
  order_.push_back(key);
  if (order_.size() > capacity_) {
    keys_.erase(order_.front());
    order_.pop_front();
  }
  return true;
}

std::string DupeHistory::Encode() const {
  std::string bytes(order_.size() * kRecordSize, '\0');
  auto* at = reinterpret_cast<unsigned char*>(bytes.data());
  for (std::uint64_t key : order_) {
    PutLong(at, static_cast<std::uint32_t>(key));
    PutLong(at + 4, static_cast<std::uint32_t>(key >> 32));
    at += kRecordSize;
  }
  return bytes;
}

DupeHistory DupeHistory::Decode(std::string_view bytes, std::size_t capacity) {
  DupeHistory history(capacity);
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t n = bytes.size() / kRecordSize; n > 0; --n, at += kRecordSize) {
    history.Add(GetLong(at) | (static_cast<std::uint64_t>(GetLong(at + 4)) << 32));
  }
  return history;
}

}  // namespace ftn
