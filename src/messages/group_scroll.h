// Group scrolling: the daily trim of every message group that has reached
// the scroll limit, and the recovery that keeps a group whole when a trim is
// cut short.
//
// A group of count >= limit headers keeps headers q .. count, q = count / 4
// (a group of 100 keeps its newest 76). Numbers stay; the text is moved up
// so that the first kept message starts at text record 1 again (every
// FirstLine shifted by the same amount); pointer records whose LastRead is
// below the first kept number are dropped.
//
// How a group is rebuilt so that a crash at any moment loses nothing: the
// three new files are written complete beside the old ones, as
//   <g>.hdn  the new header file
//   <g>.msn  the new text file
//   <g>.ptn  the new pointer file
// and synced. Then <g>.scr is created: from that moment the scroll is
// committed. Each new file is renamed over its old one (header, text,
// pointers), the stale <g>.bak that an older scroll may have left is
// deleted, and <g>.scr goes last. Every step can be repeated, so the
// recovery (run before a group's files are opened) finishes a committed
// scroll and throws away the new files of one that was not: the group is
// either wholly old or wholly new. No <g>.bak is left afterwards.
#pragma once

#include <functional>
#include <string_view>

namespace core {
struct Board;
}

namespace messages {

// "Checking GROUP sizes:": MAIN and then every group of GROUP.INI in its
// order, whatever its security or password, until a group whose file name
// cannot be used; each group of `limit` messages or more is scrolled.
// Leaves the files of the last group examined open.
void ScrollGroups(core::Board& board, int limit);

// Scrolls one group (base file name, such as "main") without the screen
// lines or the NODE.LOG line: the files are closed, rebuilt and left closed.
// Returns the number of records copied or rewritten (the progress count).
int ScrollGroupFiles(core::Board& board, std::string_view group);

// Finishes or undoes a scroll of the group that was cut short. Cheap when
// there is nothing to do; called before the group's files are opened.
void RecoverGroupFiles(core::Board& board, std::string_view group);

// RecoverGroupFiles for MAIN and every group of GROUP.INI, as ScrollGroups
// names them: run while no other line can be at the groups.
void RecoverGroups(core::Board& board);

// Test hook: called at every write, sync, rename and removal of a scroll and
// of its recovery, so that a test can end the process there.
void SetGroupScrollStepHook(std::function<void()> hook);

}  // namespace messages
