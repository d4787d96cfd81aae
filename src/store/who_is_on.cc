#include "store/who_is_on.h"

#include <algorithm>
#include <optional>

#include "core/board.h"
#include "platform/file_lock.h"
#include "store/record_fields.h"
#include "text/text.h"

namespace store {

namespace {

constexpr char kFileName[] = "online.log";
constexpr platform::ByteRange kRoster{std::int64_t{core::kMostLines} * kWhoIsOnRecordSize, 1};

platform::ByteRange RecordOf(int line) { return platform::RecordRange(line, kWhoIsOnRecordSize); }

// This line's record as the run's state has it.
LineRecord OwnRecord(const core::Board& board) {
  const core::LineState& state = board.line;
  LineRecord record;
  record.line = state.number;
  record.doing = state.doing;
  if (state.claimed) {
    record.on = true;
    record.local = board.call.local_mode;
    record.user_id = board.call.user.user_id;
    record.name = board.call.first_name + " " + board.call.last_name;
    record.since_date = state.since_date;
    record.since_time = state.since_time;
  }
  return record;
}

// Writes this line's record; a failure leaves the others a stale view of it,
// never an error of the call.
void WriteOwnRecord(core::Board& board) {
  core::LineState& state = board.line;
  if (!state.alive.held()) return;
  unsigned char bytes[kWhoIsOnRecordSize];
  EncodeLineRecord(OwnRecord(board), bytes);
  state.roster.WriteAt((state.number - 1) * std::int64_t{kWhoIsOnRecordSize}, bytes, sizeof bytes);
}

LineRecord ReadRecord(const core::Board& board, int line) {
  unsigned char bytes[kWhoIsOnRecordSize] = {};
  const platform::RecordFile& roster = board.line.roster;
  LineRecord record;
  if (roster.ReadAt((line - 1) * std::int64_t{kWhoIsOnRecordSize}, bytes, sizeof bytes) == 0) {
    record = DecodeLineRecord(bytes);
  }
  record.line = line;
  record.running = line == board.line.number
                       ? board.line.alive.held()
                       : platform::WouldConflict(roster.descriptor(), platform::LockKind::kShared,
                                                 RecordOf(line));
  if (!record.running) {
    record = LineRecord();
    record.line = line;
  }
  return record;
}

}  // namespace

void EncodeLineRecord(const LineRecord& record, unsigned char* out) {
  std::fill(out, out + kWhoIsOnRecordSize, 0);
  PutInt16(out + 0, static_cast<std::int16_t>(record.line));
  PutFlag(out + 2, record.on);
  PutFlag(out + 4, record.local);
  PutText(out + 6, 8, record.user_id);
  PutText(out + 14, 51, record.name);
  PutText(out + 65, 40, record.doing);
  PutText(out + 105, 10, record.since_date);
  PutText(out + 115, 8, record.since_time);
}

LineRecord DecodeLineRecord(const unsigned char* in) {
  LineRecord record;
  record.line = GetInt16(in + 0);
  record.on = GetFlag(in + 2);
  record.local = GetFlag(in + 4);
  record.user_id = GetText(in + 6, 8);
  record.name = GetText(in + 14, 51);
  record.doing = GetText(in + 65, 40);
  record.since_date = GetText(in + 105, 10);
  record.since_time = GetText(in + 115, 8);
  return record;
}

int OpenWhoIsOn(core::Board& board) {
  core::LineState& state = board.line;
  if (!state.several) return 0;
  const std::optional<std::filesystem::path> path = board.os.files.Resolve(kFileName);
  if (!path) return 64;
  if (int error = state.roster.Open(*path, true); error != 0) return error;
  const int taken = platform::TryLock(state.roster.descriptor(), platform::LockKind::kExclusive,
                                      RecordOf(state.number), state.alive);
  if (taken != 0) {
    state.roster.Close();
    return taken == platform::kLockRefused ? kLineTaken : taken;
  }
  state.claimed = false;
  state.doing = "Waiting for a call";
  WriteOwnRecord(board);
  return 0;
}

void SetDoing(core::Board& board, std::string_view doing) {
  core::LineState& state = board.line;
  if (!state.alive.held() || state.doing == doing) return;
  state.doing = doing;
  WriteOwnRecord(board);
}

int ClaimCaller(core::Board& board) {
  core::LineState& state = board.line;
  if (!state.alive.held()) return 0;
  platform::FileLock roster;
  const int fd = state.roster.descriptor();
  // Another log-on holds the roster for a moment at most; should it stay
  // refused all the same (a run stopped with it held), the caller is let
  // in unchecked rather than kept out by it.
  platform::RetryRefused(board.os.clock, platform::LockRetry{}, [&] {
    return platform::TryLock(fd, platform::LockKind::kExclusive, kRoster, roster);
  });
  // The one at a line's console is the SysOp, whoever else is on: his log-on
  // there is never refused. A caller is, while his user is on another line.
  const std::string user_id = text::Trim(board.call.user.user_id);
  if (!user_id.empty() && !board.call.local_mode) {
    for (int line = 1; line <= core::kMostLines; ++line) {
      if (line == state.number) continue;
      const LineRecord other = ReadRecord(board, line);
      if (other.running && other.on && text::Trim(other.user_id) == user_id) {
        return line;
      }
    }
  }
  const platform::ClockReading now = board.os.clock.Now();
  state.claimed = true;
  state.since_date = now.date;
  state.since_time = now.time;
  WriteOwnRecord(board);
  return 0;
}

std::vector<LineRecord> ReadWhoIsOn(core::Board& board) {
  std::vector<LineRecord> records;
  if (!board.line.roster.is_open()) return records;
  for (int line = 1; line <= core::kMostLines; ++line) records.push_back(ReadRecord(board, line));
  return records;
}

void CloseWhoIsOn(core::Board& board) {
  core::LineState& state = board.line;
  if (!state.alive.held()) return;
  state.claimed = false;
  state.doing.clear();
  WriteOwnRecord(board);
  state.alive.Release();
  state.roster.Close();
}

}  // namespace store
