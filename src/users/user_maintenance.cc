#include "users/user_maintenance.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <set>
#include <vector>

#include "core/board.h"
#include "core/run_control.h"
#include "io/output.h"
#include "logs/node_log.h"
#include "platform/file_system.h"
#include "text/text.h"
#include "users/current_user.h"
#include "users/user_db_recovery.h"
#include "users/user_index.h"

namespace users {

namespace {

constexpr int kReadChunk = 512;                 // records per read
constexpr std::size_t kWriteChunk = 64 * 1024;  // bytes per write
constexpr int kFirstNameOffset = 12;
constexpr int kLastNameOffset = 38;
constexpr int kNameWidth = 26;

std::string_view NameField(const unsigned char* record, int offset) {
  std::string_view field(reinterpret_cast<const char*>(record + offset), kNameWidth);
  return field.substr(0, field.find('\r'));
}

bool IsDeleted(const unsigned char* record) { return record[2] == 0xFF && record[3] == 0xFF; }

void Check(int error) {
  if (error != 0) throw core::BoardError(error);
}

// A new, empty file beside USER.LOG, written front to back and synced.
platform::RecordFile CreateEmpty(core::Board& board, std::string_view name) {
  platform::RecordFile file;
  Check(file.Open(UserDbPath(board, name), true));
  Check(file.Truncate(0));
  return file;
}

// Appends records from a starting record number, a chunk at a time.
class RecordWriter {
 public:
  RecordWriter(platform::RecordFile& file, int first_number)
      : file_(&file), offset_(static_cast<std::int64_t>(first_number - 1) * kUserRecordSize) {}

  void Append(const unsigned char* record) {
    buffer_.insert(buffer_.end(), record, record + kUserRecordSize);
    if (buffer_.size() >= kWriteChunk) Flush();
  }

  void Flush() {
    if (buffer_.empty()) return;
    Check(file_->WriteAt(offset_, buffer_.data(), buffer_.size()));
    offset_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
    UserDbStep();
  }

 private:
  platform::RecordFile* file_;
  std::int64_t offset_;
  std::vector<unsigned char> buffer_;
};

// Calls visit(number, record) for every record of the log, in order.
template <typename Visit>
void ForEachRecord(const UserLog& log, Visit&& visit) {
  std::vector<unsigned char> chunk(static_cast<std::size_t>(kReadChunk) * kUserRecordSize);
  for (int first = 1; first <= log.count(); first += kReadChunk) {
    const int size = std::min(kReadChunk, log.count() - first + 1);
    log.ReadRaw(first, size, chunk.data());
    for (int i = 0; i < size; ++i) {
      visit(first + i, chunk.data() + static_cast<std::size_t>(i) * kUserRecordSize);
    }
  }
}

void SyncAndClose(platform::RecordFile& file) {
  Check(file.Sync());
  file.Close();
  UserDbStep();
}

// Drops what an unfinished pass left; a committed rebuild is finished instead.
void CleanUpAfterFailure(core::Board& board) {
  try {
    RecoverUserDatabase(board);
  } catch (const core::BoardError&) {
    // The error being reported matters more; the next open tries again.
  }
}

}  // namespace

int RebuildBlock(std::string_view first_name) {
  if (first_name.empty()) return 1;
  const int code = static_cast<unsigned char>(text::Upper(first_name.substr(0, 1))[0]);
  // Below "A" into the A block, above "Z" into the Z block: both blocks are
  // searched for such an initial, and the sort keeps them there (see header).
  if (code <= 'A') return 1;
  if (code >= 'Z') return 26;
  return code - 'A' + 1;
}

std::string UserSortKey(const unsigned char* record) {
  return text::Upper(NameField(record, kFirstNameOffset)) + " " +
         text::Upper(NameField(record, kLastNameOffset));
}

void RebuildUserIndex(core::Board& board) {
  RecoverUserDatabase(board);
  if (!board.os.files.Exists(kUserLogName)) return;
  io::Out(board, "");
  io::Out(board, "Updating INDEX.LOG...~;");
  std::set<std::string> active_ids, dropped_ids;
  try {
    UserLog old_log = OpenUserLog(board);
    const int n = old_log.count();

    // First pass: the block of every record (0 = dropped) and the block sizes.
    std::vector<unsigned char> block_of(static_cast<std::size_t>(n) + 1, 0);
    std::array<int, 27> block_size{};
    ForEachRecord(old_log, [&](int number, const unsigned char* record) {
      const std::string id =
          text::RightTrim(std::string_view(reinterpret_cast<const char*>(record + 4), 8));
      if (IsDeleted(record)) {
        if (!id.empty()) dropped_ids.insert(id);
        return;
      }
      active_ids.insert(id);
      const int block = RebuildBlock(NameField(record, kFirstNameOffset));
      block_of[static_cast<std::size_t>(number)] = static_cast<unsigned char>(block);
      ++block_size[static_cast<std::size_t>(block)];
    });

    UserIndex index;
    int next = 1;
    for (int k = 1; k <= 26; ++k) {
      io::Out(board, ".~;");
      index.entry[static_cast<std::size_t>(k - 1)] = next;
      next += block_size[static_cast<std::size_t>(k)];
    }
    platform::RecordFile index_file = CreateEmpty(board, kIndexNewName);
    const std::string index_text = FormatUserIndex(index);
    Check(index_file.WriteAt(0, index_text.data(), index_text.size()));
    UserDbStep();
    SyncAndClose(index_file);

    // Second pass: every kept record to its block, in the order of the file.
    platform::RecordFile new_log = CreateEmpty(board, kUserTmpName);
    UserDbStep();
    std::vector<RecordWriter> writers;
    for (int k = 1; k <= 26; ++k)
      writers.emplace_back(new_log, index.entry[static_cast<std::size_t>(k - 1)]);
    ForEachRecord(old_log, [&](int number, const unsigned char* record) {
      const int block = block_of[static_cast<std::size_t>(number)];
      if (block > 0) writers[static_cast<std::size_t>(block - 1)].Append(record);
    });
    for (RecordWriter& writer : writers) writer.Flush();
    SyncAndClose(new_log);
    old_log.Close();

    // The commit: once USER.NEW exists the rebuild is finished, now or by
    // the recovery of the next start-up.
    Check(platform::ReplaceFile(UserDbPath(board, kUserTmpName), UserDbPath(board, kUserNewName)));
    UserDbStep();
  } catch (...) {
    CleanUpAfterFailure(board);
    throw;
  }
  RecoverUserDatabase(board);

  for (const std::string& id : dropped_ids) {
    if (active_ids.count(id) == 0) board.os.files.Remove("waiting\\" + id + ".wtg");
  }
  io::Out(board, "");
  logs::WriteNodeLog(board, "Updated INDEX.LOG");
}

void SortUserLog(core::Board& board) {
  RecoverUserDatabase(board);
  if (!board.os.files.Exists(kUserLogName)) return;
  io::Out(board, "");
  io::Out(board, "Sorting USER.LOG...~;");
  int n = 0;
  try {
    UserLog log = OpenUserLog(board);
    n = log.count();
    UserIndex index = LoadUserIndex(board.os.files);
    if (index.entry[25] > n + 1) index = WholeFileIndex();

    // The blocks' bounds: record 1, each block start, the end of the file.
    std::vector<int> bounds = {1};
    for (int start : index.entry) bounds.push_back(std::clamp(start, 1, n + 1));
    bounds.push_back(n + 1);
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    platform::RecordFile sorted = CreateEmpty(board, kUserTmpName);
    UserDbStep();
    RecordWriter writer(sorted, 1);
    std::vector<unsigned char> block;
    std::vector<std::string> keys;
    std::vector<int> order;
    for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
      const int first = bounds[b];
      const int size = bounds[b + 1] - first;
      block.resize(static_cast<std::size_t>(size) * kUserRecordSize);
      log.ReadRaw(first, size, block.data());
      keys.resize(static_cast<std::size_t>(size));
      for (int i = 0; i < size; ++i) {
        keys[static_cast<std::size_t>(i)] =
            UserSortKey(block.data() + static_cast<std::size_t>(i) * kUserRecordSize);
      }
      order.resize(static_cast<std::size_t>(size));
      std::iota(order.begin(), order.end(), 0);
      std::stable_sort(order.begin(), order.end(), [&keys](int x, int y) {
        return keys[static_cast<std::size_t>(x)] < keys[static_cast<std::size_t>(y)];
      });
      for (int i : order)
        writer.Append(block.data() + static_cast<std::size_t>(i) * kUserRecordSize);
      io::Out(board, ".~;");
    }
    writer.Flush();
    SyncAndClose(sorted);
    log.Close();
    Check(platform::ReplaceFile(UserDbPath(board, kUserTmpName), UserDbPath(board, kUserLogName)));
    UserDbStep();
  } catch (...) {
    CleanUpAfterFailure(board);
    throw;
  }
  io::Out(board, "");
  logs::WriteNodeLog(board, "Sorted USER.LOG");
  logs::WriteNodeLog(board, text::NumStr(n) + " user(s) indexed and sorted");
}

}  // namespace users
