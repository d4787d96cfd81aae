// INDEX.LOG: where each initial's block of users begins in USER.LOG, and the
// range of records the log-in search reads for a name.
//
// INDEX.LOG is a text file of 26 lines, one per letter A to Z: line k holds
// the record number at which the block of first names with the k-th initial
// starts (the next block's start when the block is empty), written as the
// bare decimal number and CR LF. Readers skip blanks around the numbers.
// Initials that are not letters share the A block or the Z block (see
// user_maintenance.h); records appended since the last rebuild lie after
// the Z block, where every search looks too.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace users {

struct UserIndex {
  std::array<int, 26> entry{};  // entry[0] is letter A; record numbers from 1
};

// The records a search reads: those after `start` up to `end_marker` (the
// first record of the next block included), then from `tail` to the end.
struct IndexRange {
  int start = 0;
  int end_marker = 0;
  int tail = 0;
};

// Every entry 1: the whole file is searched.
UserIndex WholeFileIndex();
// The 26 numbers of the text; fewer than 26, or numbers that cannot describe
// blocks in order (below 1, or falling), give the whole-file index.
UserIndex ParseUserIndex(std::string_view text);
// The text of INDEX.LOG for the entries.
std::string FormatUserIndex(const UserIndex& index);
// Reads INDEX.LOG; missing or unreadable, the whole-file index.
UserIndex LoadUserIndex(const platform::FileSystem& files);

// 1 to 26: the letter of the upper-cased first character; an empty name
// counts as "a" and any other initial gives 1 (looked for with A).
int IndexLetter(std::string_view name);
// start = entry(k) - 1; end marker = entry(k + 1) + 1 (k + 1 past 26 is 26);
// tail = entry(26).
IndexRange LookUpUserIndex(const UserIndex& index, std::string_view name);
// Entry k of the index for the letter or name; outside 1 to count gives 1.
int FirstRecordForLetter(const UserIndex& index, std::string_view name, int record_count);

}  // namespace users
