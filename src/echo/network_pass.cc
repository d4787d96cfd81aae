#include "echo/network_pass.h"

#include <optional>

#include "core/board.h"
#include "core/run_control.h"
#include "echo/board_store.h"
#include "echo/identity_file.h"
#include "echo/network_file.h"
#include "logs/node_log.h"
#include "platform/file_lock.h"
#include "platform/mail_folder.h"

namespace echo {

namespace {

// NODE.LOG takes "~" as the start of a code: a text from a packet never does.
void Log(core::Board& board, const std::string& line) {
  std::string text = line;
  for (char& c : text) {
    if (c == '~') c = '-';
  }
  logs::WriteNodeLog(board, text);
}

std::optional<std::filesystem::path> HostPath(core::Board& board, std::string_view name) {
  return board.os.files.Resolve(name);
}

// The locks of a pass, taken without waiting.
struct PassLocks {
  platform::BoardLock network, board_wide;
  bool Take(core::Board& board, BoardLockHeld held) {
    const auto network_path = HostPath(board, kNetworkLockFile);
    if (!network_path || network.Open(*network_path) != 0 || network.TryExclusive() != 0)
      return false;
    if (held == BoardLockHeld::kByCaller) return true;
    const auto board_path = HostPath(board, core::kBoardLockFile);
    return board_path && board_wide.Open(*board_path) == 0 && board_wide.TryShared() == 0;
  }
};

// The folders of the set-up as host paths; nullopt (logged) when one is no
// name the board can use.
std::optional<MailPaths> Paths(core::Board& board, const NetworkSetup& setup) {
  const auto inbound = HostPath(board, setup.inbound);
  const auto kept = HostPath(board, setup.kept);
  const auto outbound = HostPath(board, setup.outbound);
  const auto state = HostPath(board, kStateFile);
  if (!inbound || !kept || !outbound || !state || outbound->filename().empty()) {
    Log(board, "NETWORK.INI: a mail folder is no name the board can use");
    return std::nullopt;
  }
  MailPaths paths;
  paths.inbound = *inbound;
  paths.kept = *kept;
  paths.mail_root = outbound->parent_path();
  paths.layout = {outbound->filename().string(), setup.address.zone, setup.address.domain};
  paths.state = *state;
  return paths;
}

}  // namespace

void LoadNetwork(core::Board& board) {
  const NetworkFile file = ReadNetworkFile(board);
  for (const std::string& problem : file.problems) Log(board, problem);
  core::NetworkGroups groups;
  if (file.setup) {
    groups.netmail = file.setup->netmail_group;
    for (const EchoArea& area : file.setup->areas) groups.echo.emplace_back(area.group, area.tag);
  }
  board.messages.network = std::move(groups);
}

PassSummary RunNetworkPass(core::Board& board, BoardLockHeld held) {
  PassSummary summary;
  try {
    const NetworkFile file = ReadNetworkFile(board);
    if (!file.setup) return summary;
    PassLocks locks;
    if (!locks.Take(board, held)) return summary;
    const std::optional<MailPaths> paths = Paths(board, *file.setup);
    if (!paths) return summary;
    NetworkState state;
    if (int error = LoadState(paths->state, state); error != 0) {
      Log(board,
          "NETWORK.DAT cannot be read (error " + std::to_string(error) + "): no mail tossed");
      return summary;
    }
    const auto dupe_path = HostPath(board, kDupeFile);
    if (!dupe_path) return summary;
    DupeFile dupes(*dupe_path);
    dupes.Load();
    const platform::ClockReading clock = board.os.clock.Now();
    const ftn::PacketDate now = BoardDate(clock.date, clock.time).value_or(ftn::PacketDate{2000});
    BoardStore store(board);
    PassContext context{*file.setup, *paths,
                        store,       state,
                        dupes,       UnixSeconds(now),
                        now,         [&board](const std::string& line) { Log(board, line); }};
    summary.ran = true;
    if (int error = SettlePending(context); error != 0) {
      Log(board, "NETWORK.DAT cannot be written (error " + std::to_string(error) + ")");
      return summary;
    }
    summary.toss = TossInbound(context);
    summary.scan = ScanGroups(context);
    if (int error = dupes.Flush(); error != 0) {
      Log(board, "NETWORK.DUP cannot be written (error " + std::to_string(error) + ")");
    }
    if (summary.scan.echomail + summary.scan.netmail > 0) {
      Log(board, "Packed " + std::to_string(summary.scan.echomail) + " echomail, " +
                     std::to_string(summary.scan.netmail) + " netmail message(s) for " +
                     ftn::FormatAddress(file.setup->uplink.address));
    }
  } catch (const core::BoardError& error) {
    Log(board, "Network mail stopped: error " + std::to_string(error.number()));
  }
  return summary;
}

void DailyNetworkWork(core::Board& board) {
  const PassSummary summary = RunNetworkPass(board, BoardLockHeld::kByCaller);
  if (!summary.ran) return;
  try {
    const NetworkFile file = ReadNetworkFile(board);
    if (!file.setup) return;
    PassLocks locks;
    if (!locks.Take(board, BoardLockHeld::kByCaller)) return;
    if (const auto dupe_path = HostPath(board, kDupeFile)) {
      DupeFile dupes(*dupe_path);
      dupes.Load();
      dupes.Rebuild();
    }
    std::vector<std::string> groups;
    for (const EchoArea& area : file.setup->areas) groups.push_back(area.group);
    for (const std::string* g : {&file.setup->netmail_group, &file.setup->bad_group}) {
      if (!g->empty()) groups.push_back(*g);
    }
    BoardStore store(board);
    for (const std::string& group : groups) {
      const auto path = HostPath(board, group + ".ftn");
      if (!path || !platform::PathExists(*path)) continue;
      const MailStore::Span span = store.GroupSpan(group);
      if (span.lowest > 0) CompactIdentityFile(*path, span.lowest);
    }
  } catch (const core::BoardError& error) {
    Log(board, "Network clean-up stopped: error " + std::to_string(error.number()));
  }
}

std::string SummaryText(const PassSummary& s) {
  if (!s.ran) return "No network pass: no usable NETWORK.INI, or a pass or the daily run is on";
  std::string text =
      "Tossed " + std::to_string(s.toss.messages) + " message(s), " + std::to_string(s.toss.bad) +
      " to the bad group, " + std::to_string(s.toss.duplicates) + " duplicate(s), " +
      std::to_string(s.toss.kept) + " packet(s) kept aside; packed " +
      std::to_string(s.scan.echomail) + " echomail, " + std::to_string(s.scan.netmail) + " netmail";
  if (s.scan.busy) text += " (the uplink's outbound was busy: later)";
  if (s.toss.failed || s.scan.failed) text += "; NODE.LOG says what failed";
  return text;
}

IdlePasses::IdlePasses(core::Board& board) : board_(board), next_(board.os.clock.Monotonic()) {
  const core::NetworkGroups& network = board_.messages.network;
  if (network.netmail.empty() && network.echo.empty()) return;
  board_.events.idle = [this] { Tick(); };
}

IdlePasses::~IdlePasses() { board_.events.idle = nullptr; }

void IdlePasses::Tick() {
  if (running_ || board_.call.SomebodyOnLine() || board_.os.clock.Monotonic() < next_) return;
  running_ = true;
  RunNetworkPass(board_);
  next_ = board_.os.clock.Monotonic() + kIdlePassSeconds;
  running_ = false;
}

}  // namespace echo
