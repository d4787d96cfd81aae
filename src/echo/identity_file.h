// <group>.ftn: the network identity of the messages of a network group, one
// record per message number from the lowest the group had when the file was
// begun, so the record of a number is found by arithmetic. Numbers survive
// the group's scrolling; the daily run drops the records below the lowest.
//
// Record, 200 bytes, little-endian, blank-padded texts:
//
//   offset width type   field
//        0     4 int32  Number    the message number
//        4     2 int16  Flags     bit 0: holds an identity; bit 1: tossed here
//        6    24 text   Origin    the author's system, "2:200/300.4"; blank: this board
//       30    80 text   MsgId     the MSGID value; blank: none
//      110    80 text   Reply     the REPLY value; blank: none
//      190     8 uint64 Key       a tossed message's key in the duplicate history
//      198     2 bytes  Reserved  blanks
//
// A record whose Flags lack bit 0 is a gap: a message the network knows
// nothing of. A MSGID longer than its field is kept cut, and compared cut.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "echo/mail_store.h"
#include "store/record_log.h"

namespace echo {

inline constexpr int kIdentitySize = 200;
inline constexpr int kMsgIdWidth = 80;

struct IdentityRecord {
  Identity identity;  // its number is the record's, also in a gap
  bool present = false;
};

struct IdentityCodec {
  using Record = IdentityRecord;
  static constexpr int kSize = kIdentitySize;
  static void Encode(const IdentityRecord& record, unsigned char* out);
  static IdentityRecord Decode(const unsigned char* in);
};

// A MSGID or REPLY value as the file keeps it (and compares it): cut to the field.
std::string StoredId(std::string_view value);

class IdentityFile {
 public:
  // Opens (creating) the file; errors throw core::BoardError.
  static IdentityFile Open(const std::filesystem::path& path);

  // The identity of `number`; nullopt for a gap or a number the file does not hold.
  std::optional<Identity> Load(std::int32_t number) const;
  // Writes the record of identity.number, gaps filled up to it. An empty
  // file begins at `lowest` (the group's lowest number now, at most the
  // identity's). False when the number lies below the file's first.
  bool Save(const Identity& identity, std::int32_t lowest);
  // Every identity the file holds, in number order.
  std::vector<Identity> All() const;
  void Sync() { log_.Sync(); }

 private:
  explicit IdentityFile(store::RecordLog<IdentityCodec> log) : log_(std::move(log)) {}
  std::int32_t First() const;
  store::RecordLog<IdentityCodec> log_;
};

// The daily clean-up: the records below `lowest` dropped, written beside
// the file and renamed into place. 0 or a board error.
int CompactIdentityFile(const std::filesystem::path& path, std::int32_t lowest);

}  // namespace echo
