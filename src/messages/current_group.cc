/*
 * Keeps the call's current message group open and runs the Group operations on it, opening the
 * files on first use. Operations passed through OnCurrentGroup have their damage said as soon as
 * they finish. VisitPointers loads or stores the caller's last-read place in
 * board.messages.pointer, which ShowGroupStatistics then reads, so the lookup has to come first. A
 * reference from CurrentGroup must not be kept across a close or the opening of another group.
 */
#include "messages/current_group.h"

#include <memory>
#include <type_traits>

#include "core/board.h"
#include "core/events.h"
#include "io/error_line.h"
#include "io/output.h"
#include "io/prompts.h"
#include "messages/group_scroll.h"
#include "text/text.h"

namespace messages {

using core::Board;

namespace {

std::string CallerId(Board& board) { return text::Trim(board.call.user.user_id); }

// "ERROR:  Damaged <NAME>.<EXTENSION> file - <what>", shown and logged.
void SayDamaged(Board& board, std::string_view name, std::string_view extension,
                std::string_view what) {
  io::ShowErrorLine(board,
                    "Damaged " + text::Upper(std::string(name) + "." + std::string(extension)) +
                        " file - " + std::string(what),
                    true);
}

// Says what the group's last operations found damaged, if anything.
void SayGroupDamage(Board& board, Group& group) {
  const std::string what = group.TakeDamage();
  if (!what.empty()) SayDamaged(board, group.name(), "hdr", what);
}

// Runs `operation` on the current group and says the damage it found.
template <typename Operation>
auto OnCurrentGroup(Board& board, Operation&& operation) {
  // The result is held in a local so that the damage can be said before it is returned. When the
  // operation throws, this call says no damage.
  Group& group = CurrentGroup(board);
  if constexpr (std::is_void_v<decltype(operation(group))>) {
    operation(group);
    SayGroupDamage(board, group);
  } else {
    auto result = operation(group);
    SayGroupDamage(board, group);
    return result;
  }
}

}  // namespace

void OpenGroupFiles(Board& board, std::string_view name) {
  // Closing first means that a throw from the recovery or from Open leaves no group open rather
  // than the old one. The name is not stored here: board.messages.group has to agree with it,
  // since CurrentGroup reopens by that field.
  CloseGroupFiles(board);
  // A scroll cut short is finished or undone first, by a run alone on the
  // board; with other lines about it may be one under way, and is left to
  // the board lock's exclusive holder, the maintenance.
  if (board.AloneOnBoard()) RecoverGroupFiles(board, name);
  board.messages.files = std::make_shared<Group>(Group::Open(board.os.files, board.os.clock, name));
}

void CloseGroupFiles(Board& board) { board.messages.files.reset(); }

Group& CurrentGroup(Board& board) {
  if (!board.messages.files) OpenGroupFiles(board, board.messages.group);
  return *board.messages.files;
}

GroupSpan GetGroupSpan(Board& board) {
  return OnCurrentGroup(board, [](Group& group) { return group.Span(); });
}

MessageHeader ReadHeader(Board& board, std::int32_t& number) {
  return OnCurrentGroup(board, [&](Group& group) { return group.ReadHeader(number); });
}

void RewriteHeader(Board& board, std::int32_t number,
                   const std::function<void(MessageHeader&)>& change) {
  OnCurrentGroup(board, [&](Group& group) { group.RewriteHeader(number, change); });
}

// Bypasses OnCurrentGroup, so this call says no damage.
std::string ReadTextLine(Board& board, int record) { return CurrentGroup(board).ReadText(record); }

std::int32_t AppendMessage(Board& board, const MessageHeader& header,
                           std::span<const std::string> lines) {
  return OnCurrentGroup(board, [&](Group& group) { return group.Append(header, lines); });
}

int VisitPointers(Board& board, std::string_view group, char mode, std::int32_t& last_read) {
  core::PointerPosition& working = board.messages.pointer;
  const std::string id = CallerId(board);
  if (mode == 'o') {
    const platform::ClockReading now = board.os.clock.Now();
    // One clock reading serves both the record and working, so their dates agree even around
    // midnight.
    const int participants = StorePointer(board.os.files, board.os.clock, group,
                                          PointerRecord{id, now.date, now.time, last_read});
    working.found = true;  // the record now exists
    working.visit_date = now.date;
    working.last_read = last_read;
    return participants;
  }
  const PointerLookup lookup = FindPointer(board.os.files, group, id);
  // Cleared so that a caller without a record does not inherit the date and number of an earlier
  // lookup; the position is kept even when nothing was found.
  working = core::PointerPosition{};
  working.position = lookup.position;
  if (lookup.found) {
    working.found = true;
    working.visit_date = lookup.record.visit_date;
    working.last_read = lookup.record.last_read;
  }
  // The limit comes from the current group, so the group argument must name that one. With a
  // highest message of 40, a stored 55 is said as damage and becomes 0 in working; the record
  // itself is not rewritten here. This has to precede the statistics, which read working.
  if (working.last_read < 0 || working.last_read > GetGroupSpan(board).highest) {
    SayDamaged(board, group, "ptr", "a last-read number out of range");
    working.last_read = 0;
  }
  // Mode 'i' shows no block when the last visit was today; 'p' shows it regardless. Statistics
  // mode 1, used for 'i', waits for a key at the end, mode 2 does not.
  if (working.visit_date != board.Today() || mode == 'p') {
    ShowGroupStatistics(board, mode == 'i' ? 1 : 2, group, lookup.participants);
  }
  last_read = working.last_read;
  return lookup.participants;
}

void ShowGroupStatistics(Board& board, int mode, std::string_view group, int participants) {
  const GroupSpan span = GetGroupSpan(board);
  const core::PointerPosition& working = board.messages.pointer;
  const bool full = mode == 1 || mode == 2;
  if (full) {
    // Four blanks bring the 17 characters of "Messages posted: " level with the 21 of "Active
    // participants: ".
    const std::string prefix = participants != 0 ? "    " : "";
    io::Out(board, "");
    io::Out(board, prefix + "   Message base:  " + text::Upper(group));
    if (participants != 0) io::Out(board, "Active participants: " + text::BlankNum(participants));
    io::Out(board, prefix + "Messages posted: " + text::BlankNum(span.count));
    if (working.last_read != 0) io::Out(board, prefix + "   Last visited:  " + working.visit_date);
  }
  if (span.count > 0) {
    const std::string prefix = working.last_read != 0 ? "       " : "";
    io::Out(board, "");
    io::Out(board, prefix + " Lowest message is #" + text::BlankNum(span.lowest));
    io::Out(board, prefix + "Highest message is #" + text::BlankNum(span.highest));
    if (working.last_read != 0) {
      io::Out(board, "Last message you read was #" + text::BlankNum(working.last_read));
    }
  }
  // Numbers are subtracted, not messages counted: highest 40 and last read 35 give 5.
  if (full && working.last_read >= span.lowest) {
    io::Out(board, "");
    io::Out(board, text::NumStr(span.highest - working.last_read) + " new message(s) posted");
  }
  if (mode == 1) io::PressAnyKey(board);
}

void PositionSuffix(Board& board, std::int32_t number, const GroupSpan& span) {
  std::string word;
  // In a group of one message both tests hold and the later one wins, so it is called the highest.
  if (number == span.lowest) word = "Low";
  if (number == span.highest) word = "High";
  if (!word.empty()) io::Out(board, " (" + word + "est message)~;");
}

FormatCheck CheckHeaderFormat(Board& board, std::string_view file_name) {
  switch (ReadHeaderFormat(board.os.files, file_name)) {
    case HeaderFormat::kGood:
      return FormatCheck::kGood;
    case HeaderFormat::kFileError:
      return FormatCheck::kFileError;
    case HeaderFormat::kOutdated:
      break;
  }
  io::ShowErrorLine(board, "Bad or outdated " + text::Upper(std::string(file_name)) + " file",
                    true);
  // EndRun must not come back, as no value is returned after it.
  core::EndRun(board, true, 0);
}

std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    // Where char is signed, a byte such as 0xE9 would be negative, count as below 0x20 and turn
    // into a dot; the cast prevents that. One character replaces one, so the length stays the
    // same.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '~') c = '.';
  }
  return shown;
}

}  // namespace messages
