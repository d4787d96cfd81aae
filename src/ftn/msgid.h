// Message identities: the MSGID a message gets when it leaves the board (its
// origin address and an 8-digit hex serial), the REPLY that points back at
// one, and the bounded history of identities already tossed, by which a
// message that comes round again is known as a duplicate.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "ftn/address.h"

namespace ftn {

// The serial state the caller keeps between runs (a record it stores
// crash-safely). Each new serial is above the last one and never below the
// clock, so serials keep rising even if the state was lost or restored
// from an old copy, as long as the board made no more than one a second
// on average before.
struct MsgIdCounter {
  std::uint32_t last = 0;
};
std::uint32_t NextMsgIdSerial(MsgIdCounter& counter, std::int64_t unix_seconds);

// "2:200/100.5 1a2b3c4d" (the domain joins the address when it has one).
std::string FormatMsgId(const Address& origin, std::uint32_t serial);

// A MSGID or REPLY value: the origin (an FTN address, or any text without
// blanks a gateway put there) and the serial of up to 8 hex digits.
struct MsgId {
  std::string origin;
  std::optional<Address> address;  // when the origin is an FTN address
  std::uint32_t serial = 0;
};
std::optional<MsgId> ParseMsgId(std::string_view value);

// The identity of one message in one area for the duplicate history: the
// area tag (any case) and the MSGID value. A message without MSGID is known
// by what its header says; the tosser passes from, to, subject and date.
std::uint64_t DupeKey(std::string_view area, std::string_view identity);

// The last `capacity` identities tossed, oldest first. Encoded as 8-byte
// little-endian records, oldest first: a file of them is rebuilt and
// renamed into place by its caller.
class DupeHistory {
 public:
  static constexpr std::size_t kRecordSize = 8;

  explicit DupeHistory(std::size_t capacity) : capacity_(capacity) {}

  bool Contains(std::uint64_t key) const { return keys_.count(key) != 0; }
  // Remembers the key; false when it was there already. The oldest key
  // goes when the history is full.
  bool Add(std::uint64_t key);
  std::size_t size() const { return order_.size(); }
  std::size_t capacity() const { return capacity_; }

  std::string Encode() const;
  // The records of `bytes` (a cut-off record at the end is ignored); when
  // there are more than the capacity, the newest are kept.
  static DupeHistory Decode(std::string_view bytes, std::size_t capacity);

 private:
  std::size_t capacity_;
  std::deque<std::uint64_t> order_;
  std::unordered_set<std::uint64_t> keys_;
};

}  // namespace ftn
