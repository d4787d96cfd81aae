// What one pass of the network work (a toss of the inbound, a scan of the
// network groups) works with: the set-up, the folders as host paths, the
// mail store, the kept state, the time and where its NODE.LOG lines go.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "echo/mail_store.h"
#include "echo/network_file.h"
#include "echo/network_state.h"
#include "ftn/outbound.h"
#include "ftn/packet.h"

namespace echo {

struct MailPaths {
  std::filesystem::path inbound;
  std::filesystem::path kept;
  std::filesystem::path mail_root;  // the folder the outbound folders stand in
  ftn::OutboundLayout layout;       // the outbound's name under mail_root, the home zone
  std::filesystem::path state;      // NETWORK.DAT
};

struct PassContext {
  const NetworkSetup& setup;
  const MailPaths& paths;
  MailStore& store;
  NetworkState& state;
  DupeFile& dupes;
  std::int64_t unix_now = 0;
  ftn::PacketDate now;
  std::function<void(const std::string&)> log;  // one NODE.LOG line
  // The toss before was cut short: messages it stored may lack their identity.
  bool recovering = false;
};

// "MM-DD-YYYY" and "HH:MM:SS" as a packet's date; nullopt for a date the
// board's clock would not give.
std::optional<ftn::PacketDate> BoardDate(std::string_view date, std::string_view time);
// The date as the board stores it.
std::string BoardDateText(const ftn::PacketDate& date);
std::string BoardTimeText(const ftn::PacketDate& date);
// Seconds since 1970 of the date taken as UTC (the MSGID serials need only
// a clock that goes on rising).
std::int64_t UnixSeconds(const ftn::PacketDate& date);

// Test hook: called at every point of a pass where a file is written,
// synced, renamed or removed, so that a test can end the process there.
// Empty by default.
void SetNetworkStepHook(std::function<void()> hook);
void NetworkStep();

}  // namespace echo
