#include "messages/group_scroll.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "config/record_list.h"
#include "core/board.h"
#include "core/run_control.h"
#include "io/output.h"
#include "io/safe_file_name.h"
#include "logs/node_log.h"
#include "messages/current_group.h"
#include "platform/file_system.h"
#include "store/record_fields.h"
#include "text/text.h"

namespace messages {

using core::Board;

namespace {

constexpr int kDotEvery = 25;          // records per progress dot
constexpr int kNumberOffset = 210;     // Number within a header record
constexpr int kFirstLineOffset = 220;  // FirstLine within a header record
constexpr int kLastReadOffset = 26;    // LastRead within a pointer record
constexpr std::size_t kWriteChunk = 256 * 1024;
constexpr int kMaxGroups = 999;  // group numbers wrap after 999

constexpr config::RecordListKeys kGroupKeys{
    "group", "END_OF_GROUPS=", "GROUP_SECURITY=", "GROUP_PASSWORD=", "GROUP_NAME="};

struct Rebuilt {
  const char* live;  // the group's own extension
  const char* next;  // the complete new file waiting to replace it
};
constexpr Rebuilt kFiles[] = {{".hdr", ".hdn"}, {".msg", ".msn"}, {".ptr", ".ptn"}};
constexpr const char* kCommitted = ".scr";
constexpr const char* kStaleBackup = ".bak";

std::function<void()>& StepHook() {
  static std::function<void()> hook;
  return hook;
}

void Step() {
  if (StepHook()) StepHook()();
}

void Check(int error) {
  if (error != 0) throw core::BoardError(error);
}

std::filesystem::path PathOf(Board& board, std::string_view group, std::string_view ext) {
  auto path = board.os.files.Resolve(std::string(group) + std::string(ext));
  if (!path) throw core::BoardError(64);  // Bad file name
  return *path;
}

bool Present(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

void RemoveIfPresent(const std::filesystem::path& path) {
  if (!Present(path)) return;
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) throw core::BoardError(platform::BoardErrorFromErrno(error.value()));
  Step();
}

// The whole of a record file; empty when it does not exist.
std::vector<unsigned char> ReadWhole(const std::filesystem::path& path, int record_size) {
  std::vector<unsigned char> bytes;
  if (!Present(path)) return bytes;
  platform::RecordFile file;
  Check(file.Open(path, false));
  const std::int64_t records = file.Length() / record_size;
  bytes.resize(static_cast<std::size_t>(records) * static_cast<std::size_t>(record_size));
  if (!bytes.empty()) Check(file.ReadAt(0, bytes.data(), bytes.size()));
  return bytes;
}

// Writes a new file from scratch, a chunk at a time, and syncs it.
void WriteWhole(const std::filesystem::path& path, const unsigned char* data, std::size_t size) {
  platform::RecordFile file;
  Check(file.Open(path, true));
  Check(file.Truncate(0));
  Step();
  for (std::size_t done = 0; done < size; done += kWriteChunk) {
    const std::size_t n = std::min(kWriteChunk, size - done);
    Check(file.WriteAt(static_cast<std::int64_t>(done), data + done, n));
    Step();
  }
  Check(file.Sync());
  file.Close();
  Step();
}

// The committed part of a scroll, repeatable from any point: each new file
// over its old one, the stale backup away, the commit mark last.
void PutInPlace(Board& board, std::string_view group) {
  for (const Rebuilt& file : kFiles) {
    const auto next = PathOf(board, group, file.next);
    if (!Present(next)) continue;  // put in place already
    Check(platform::ReplaceFile(next, PathOf(board, group, file.live)));
    Step();
  }
  RemoveIfPresent(PathOf(board, group, kStaleBackup));
  RemoveIfPresent(PathOf(board, group, kCommitted));
}

// MAIN and the file names of GROUP.INI, in order, each made safe; the list
// stops before the first name that is empty once made safe.
std::vector<std::string> GroupNames(Board& board) {
  std::vector<std::string> names = {"main"};
  config::ReadRecordList(board, kGroupKeys, 0, [&](const config::ListLine& entry) {
    if (entry.line.key != "GROUP_FILENAME=") return true;
    std::string name = entry.line.value.substr(0, 8);
    io::SafeFileName(name, "");
    if (name.empty()) return false;
    names.push_back(name);
    return static_cast<int>(names.size()) < kMaxGroups;
  });
  return names;
}

// Opens the group as the GROUPS menu would, any cut scroll mended first;
// false when its files cannot be used.
bool EnterGroup(Board& board, const std::string& name) {
  CloseGroupFiles(board);
  try {
    RecoverGroupFiles(board, name);
    if (CheckHeaderFormat(board, name + ".hdr") != FormatCheck::kGood) return false;
    OpenGroupFiles(board, name);
  } catch (const core::BoardError&) {
    return false;
  }
  board.messages.group = name;
  return true;
}

void CountDots(Board& board, int records) {
  int& counter = board.node_log.dot_counter;
  for (int i = 0; i < records; ++i) {
    if (++counter >= kDotEvery) {
      counter = 0;
      io::Out(board, ".~;");
    }
  }
}

}  // namespace

void RecoverGroupFiles(Board& board, std::string_view group) {
  if (Present(PathOf(board, group, kCommitted))) {
    PutInPlace(board, group);
    return;
  }
  for (const Rebuilt& file : kFiles) RemoveIfPresent(PathOf(board, group, file.next));
}

void RecoverGroups(Board& board) {
  for (const std::string& name : GroupNames(board)) RecoverGroupFiles(board, name);
}

int ScrollGroupFiles(Board& board, std::string_view group) {
  CloseGroupFiles(board);
  RecoverGroupFiles(board, group);

  std::vector<unsigned char> headers = ReadWhole(PathOf(board, group, ".hdr"), kHeaderSize);
  const int count = std::min(static_cast<int>(headers.size() / kHeaderSize), kMaxRecords);
  if (count < 1) return 0;
  const int q = std::max(count / 4, 1);
  const int kept = count - q + 1;

  // Headers q .. count, each FirstLine moved up by the same amount.
  unsigned char* first_kept = headers.data() + static_cast<std::size_t>(q - 1) * kHeaderSize;
  const std::int32_t first_number = store::GetInt32(first_kept + kNumberOffset);
  std::vector<unsigned char> text = ReadWhole(PathOf(board, group, ".msg"), kTextSize);
  const int text_count = static_cast<int>(text.size() / kTextSize);
  // A damaged FirstLine outside the text is taken as the nearest end of it.
  const int first_line =
      std::clamp<int>(store::GetInt16(first_kept + kFirstLineOffset), 1, text_count + 1);
  const int delta = first_line - 1;
  for (int i = 0; i < kept; ++i) {
    unsigned char* field =
        first_kept + static_cast<std::size_t>(i) * kHeaderSize + kFirstLineOffset;
    store::PutInt16(field, static_cast<std::int16_t>(store::GetInt16(field) - delta));
  }

  // Text records first_line .. the last.
  const std::size_t text_from = static_cast<std::size_t>(delta) * kTextSize;
  const int text_kept = text_count - delta;

  // Pointer records of users who had read as far as the first kept message.
  std::vector<unsigned char> pointers = ReadWhole(PathOf(board, group, ".ptr"), kPointerSize);
  std::vector<unsigned char> new_pointers;
  new_pointers.reserve(pointers.size());
  for (std::size_t at = 0; at < pointers.size(); at += kPointerSize) {
    if (store::GetInt32(pointers.data() + at + kLastReadOffset) >= first_number) {
      new_pointers.insert(new_pointers.end(), pointers.begin() + static_cast<std::ptrdiff_t>(at),
                          pointers.begin() + static_cast<std::ptrdiff_t>(at + kPointerSize));
    }
  }

  WriteWhole(PathOf(board, group, ".hdn"), first_kept,
             static_cast<std::size_t>(kept) * kHeaderSize);
  WriteWhole(PathOf(board, group, ".msn"), text.data() + text_from, text.size() - text_from);
  WriteWhole(PathOf(board, group, ".ptn"), new_pointers.data(), new_pointers.size());

  // The commit: from here the next start-up finishes the scroll.
  {
    platform::RecordFile mark;
    Check(mark.Open(PathOf(board, group, kCommitted), true));
    Check(mark.Sync());
  }
  Step();
  PutInPlace(board, group);
  return 2 * kept + text_kept + static_cast<int>(new_pointers.size() / kPointerSize);
}

void ScrollGroups(Board& board, int limit) {
  io::Out(board, "");
  io::Out(board, "Checking GROUP sizes:~n");
  int scrolled = 0;
  bool first = true;
  for (const std::string& name : GroupNames(board)) {
    if (!EnterGroup(board, name)) break;
    if (first) io::Out(board, "");
    first = false;
    const std::string shown = text::Upper(name);
    if (limit > GetGroupSpan(board).count) {
      io::Out(board, shown + " checks OK~n");
      continue;
    }
    io::Out(board, "Scrolling " + shown + "...~;");
    ++scrolled;
    CountDots(board, ScrollGroupFiles(board, name));
    // Reopened: the open group's span is read afresh from the new files.
    OpenGroupFiles(board, name);
    logs::WriteNodeLog(board, "Scrolled " + shown);
    io::Out(board, "");
  }
  io::Out(board, "");
  io::Out(board, text::NumStr(scrolled) + " group(s) scrolled~n");
}

void SetGroupScrollStepHook(std::function<void()> hook) { StepHook() = std::move(hook); }

}  // namespace messages
