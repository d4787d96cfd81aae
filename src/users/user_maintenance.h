// The daily maintenance of the user database: the index rebuild (grouping
// USER.LOG by initial, dropping deleted records, writing INDEX.LOG) and the
// sort by name, run in that order. Both write their result beside the old
// files and put it in place only when complete (see user_db_recovery.h).
//
// Where the initials that are not letters go: the log-in search reads, for
// any name, the block of its initial (non-letters are looked for with A)
// and then everything from the start of the Z block to the end. So a user
// is always found in the A block or in the Z block. The rebuild puts an
// initial that sorts before "A" (digits, punctuation, an empty first name)
// into the A block and one that sorts after "Z" ("[", "~", CP437 letters
// such as 130 "é") into the Z block. Each block then holds exactly the
// sort keys of one range of first bytes, the ranges in block order, so the
// sorted file is the blocks one after another, each sorted: sorting
// within the blocks gives the order a sort of the whole file would give,
// and no record ever crosses a boundary that INDEX.LOG records.
#pragma once

#include <string>
#include <string_view>

namespace core {
struct Board;
}

namespace users {

// The block (1 = A .. 26 = Z) the rebuild gives a first name.
int RebuildBlock(std::string_view first_name);
// The sort key of a raw record: upper-cased FirstName + " " + LastName,
// compared byte by byte as unsigned codes (a prefix is smaller).
std::string UserSortKey(const unsigned char* record);

// "Updating INDEX.LOG...": groups the active records by initial, keeping
// their order; deleted ones are dropped together with their WAITING\<id>.WTG
// unless an active record has the same UserId. The old USER.LOG and
// INDEX.LOG become USER.BAK and INDEX.BAK. Nothing happens without USER.LOG.
void RebuildUserIndex(core::Board& board);
// "Sorting USER.LOG...": a stable sort by key within each block of INDEX.LOG
// (records appended since the rebuild are sorted with the Z block), the
// order an exchange sort that never swaps equal keys would leave. Nothing
// happens without USER.LOG.
void SortUserLog(core::Board& board);

}  // namespace users
