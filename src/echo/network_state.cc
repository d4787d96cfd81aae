#include "echo/network_state.h"

#include <charconv>
#include <cstdio>

#include "echo/pass_context.h"
#include "platform/mail_folder.h"

namespace echo {

namespace {

constexpr std::size_t kStateLimit = 1 << 20;

// "KEY rest": the key and what follows its blank.
std::pair<std::string_view, std::string_view> Split(std::string_view line) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {line, {}};
  return {line.substr(0, blank), line.substr(blank + 1)};
}

// "group number" into the map.
void ReadMark(std::string_view rest, std::map<std::string, std::int32_t>& marks) {
  const auto [group, number] = Split(rest);
  std::int32_t value = 0;
  const auto parsed = std::from_chars(number.data(), number.data() + number.size(), value);
  if (group.empty() || parsed.ec != std::errc() || parsed.ptr != number.data() + number.size() ||
      value < 0) {
    return;
  }
  marks[std::string(group)] = value;
}

}  // namespace

std::string EncodeState(const NetworkState& state) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", state.counter.last);
  std::string text = std::string("MSGID ") + hex + "\r\n";
  for (const auto& [group, number] : state.scanned) {
    text += "SCANNED " + group + " " + std::to_string(number) + "\r\n";
  }
  if (!state.tossing.empty()) text += "TOSSING " + state.tossing + "\r\n";
  if (state.pending) {
    text += "PENDING " + state.pending->packet + "\r\n";
    for (const auto& [group, number] : state.pending->scanned) {
      text += "PENDING_SCANNED " + group + " " + std::to_string(number) + "\r\n";
    }
  }
  return text;
}

NetworkState DecodeState(std::string_view text) {
  NetworkState state;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto [key, rest] = Split(line);
    if (key == "MSGID") {
      std::uint32_t serial = 0;
      const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), serial, 16);
      if (parsed.ec == std::errc()) state.counter.last = serial;
    } else if (key == "SCANNED") {
      ReadMark(rest, state.scanned);
    } else if (key == "PENDING" && !rest.empty()) {
      state.pending.emplace().packet = std::string(rest);
    } else if (key == "TOSSING") {
      state.tossing = std::string(rest);
    } else if (key == "PENDING_SCANNED" && state.pending) {
      ReadMark(rest, state.pending->scanned);
    }
  }
  return state;
}

int LoadState(const std::filesystem::path& path, NetworkState& state) {
  if (!platform::PathExists(path)) {
    state = NetworkState{};
    return 0;
  }
  const std::optional<std::string> text = platform::ReadSmallFile(path, kStateLimit);
  if (!text) return 57;  // Device I/O error: a state the pass cannot trust
  state = DecodeState(*text);
  return 0;
}

int SaveState(const std::filesystem::path& path, const NetworkState& state) {
  NetworkStep();
  const int error = platform::ReplaceContents(path, EncodeState(state));
  NetworkStep();
  return error;
}

void DupeFile::Load() {
  const std::optional<std::string> bytes =
      platform::ReadSmallFile(path_, 4 * kDupeCapacity * ftn::DupeHistory::kRecordSize + 4096);
  history_ =
      bytes ? ftn::DupeHistory::Decode(*bytes, kDupeCapacity) : ftn::DupeHistory(kDupeCapacity);
  records_on_disk_ =
      bytes ? static_cast<std::int64_t>(bytes->size() / ftn::DupeHistory::kRecordSize) : 0;
  // A file too long to read, or one with a torn record at its end, is
  // written afresh at the next Flush.
  if (!bytes || bytes->size() % ftn::DupeHistory::kRecordSize != 0) {
    records_on_disk_ = 2 * static_cast<std::int64_t>(kDupeCapacity);
  }
  unwritten_.clear();
}

void DupeFile::Add(std::uint64_t key) {
  if (!history_.Add(key)) return;
  for (int i = 0; i < 8; ++i) unwritten_ += static_cast<char>((key >> (8 * i)) & 0xFF);
}

int DupeFile::Flush() {
  if (unwritten_.empty()) return 0;
  const std::int64_t added =
      static_cast<std::int64_t>(unwritten_.size() / ftn::DupeHistory::kRecordSize);
  if (records_on_disk_ + added >= 2 * static_cast<std::int64_t>(kDupeCapacity)) return Rebuild();
  NetworkStep();
  if (int error = platform::AppendSynced(path_, unwritten_); error != 0) return error;
  NetworkStep();
  records_on_disk_ += added;
  unwritten_.clear();
  return 0;
}

int DupeFile::Rebuild() {
  NetworkStep();
  if (int error = platform::ReplaceContents(path_, history_.Encode()); error != 0) return error;
  NetworkStep();
  records_on_disk_ = static_cast<std::int64_t>(history_.size());
  unwritten_.clear();
  return 0;
}

}  // namespace echo
