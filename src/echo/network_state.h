// What the network work keeps between runs, each file rebuilt beside its
// place and renamed into it (or appended whole records only), so that a
// run killed at any moment leaves it either as it was or as it became.
//
// NETWORK.DAT, text lines ending in CR LF:
//
//   MSGID 1a2b3c4d                the last MSGID serial given, in hex
//   SCANNED general 57            per network group: the highest message
//                                 number the packer has looked at
//   PENDING <host path>           a packet placed in the outbound under the
//                                 name it has plus ".tmp", not yet renamed
//   PENDING_SCANNED general 60    the marks that packet moves when placed
//   TOSSING 0000abcd.pkt          a packet of the inbound being tossed
//
// A PENDING packet is settled by the next pass before anything else: if its
// ".tmp" is still there it was never placed (it is removed, the marks stay
// and its messages are packed again, with the MSGIDs they got); if not, the
// rename was done and its marks are taken. So each message leaves once.
// A TOSSING record left by a pass cut short tells the next one to look for
// the messages stored before their identity was, so that none is stored twice.
//
// NETWORK.DUP: the duplicate history, 8-byte records (ftn::DupeHistory),
// appended after what a packet carried is written; the newest are kept, and
// the daily run (or a pass that finds the file twice as long as needed)
// rebuilds it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftn/msgid.h"

namespace echo {

inline constexpr char kStateFile[] = "network.dat";
inline constexpr char kDupeFile[] = "network.dup";
inline constexpr std::size_t kDupeCapacity = 20000;

struct NetworkState {
  ftn::MsgIdCounter counter;
  std::map<std::string, std::int32_t> scanned;  // group file name (lower case) -> number
  struct Pending {
    std::string packet;  // host path of the packet in the outbound
    std::map<std::string, std::int32_t> scanned;
    friend bool operator==(const Pending&, const Pending&) = default;
  };
  std::optional<Pending> pending;
  std::string tossing;  // empty: no toss under way

  friend bool operator==(const NetworkState& a, const NetworkState& b) {
    return a.counter.last == b.counter.last && a.scanned == b.scanned && a.pending == b.pending &&
           a.tossing == b.tossing;
  }
};

std::string EncodeState(const NetworkState& state);
// Lines it does not know, or cannot read, are passed over.
NetworkState DecodeState(std::string_view text);

// Missing: a fresh state. 0 or a board error.
int LoadState(const std::filesystem::path& path, NetworkState& state);
int SaveState(const std::filesystem::path& path, const NetworkState& state);

// The history of NETWORK.DUP and the records not yet appended to it.
class DupeFile {
 public:
  explicit DupeFile(std::filesystem::path path) : path_(std::move(path)) {}
  // Reads the file (missing: empty).
  void Load();
  const ftn::DupeHistory& history() const { return history_; }
  bool Contains(std::uint64_t key) const { return history_.Contains(key); }
  // Remembers the key at once; it reaches the file with the next Flush.
  void Add(std::uint64_t key);
  // Appends what was added since the last Flush and forces it to disk;
  // rebuilds the file when it has grown to twice the history. 0 or an error.
  int Flush();
  // Writes the history alone, beside the file, renamed into place.
  int Rebuild();

 private:
  std::filesystem::path path_;
  ftn::DupeHistory history_{kDupeCapacity};
  std::string unwritten_;
  std::int64_t records_on_disk_ = 0;
};

}  // namespace echo
