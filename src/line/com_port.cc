#include "line/com_port.h"

#include "core/board.h"
#include "core/error_context.h"
#include "core/events.h"
#include "core/run_control.h"
#include "logs/node_log.h"

namespace line {

using core::Board;

namespace {

bool LineInUse(const Board& board) {
  return board.settings.com_port != 0 && board.call.port_open;
}

}  // namespace

bool CarrierLine(Board& board) { return LineInUse(board) && board.os.port.Carrier(); }

bool CarrierPresent(Board& board) { return board.Has("/IG") || CarrierLine(board); }

std::string ReadComInput(Board& board) {
  if (!LineInUse(board)) return {};
  std::string bytes = board.os.port.ReadAvailable();
  for (const std::string& note : board.os.port.TakeLineNotes()) logs::WriteNodeLog(board, note);
  // The read has just looked at the line: the carrier it found will do.
  if (board.call.remote && !board.Has("/IG") && !board.os.port.CarrierAsSeen()) {
    core::CarrierLost(board);
  }
  return bytes;
}

void FlushComInput(Board& board) {
  if (!LineInUse(board)) return;
  // A caller who never stops sending must not hold the board here: after a
  // second of it the rest waits for the next read.
  const double give_up = board.os.clock.Monotonic() + 1;
  while (!board.os.port.ReadAvailable().empty() && board.os.clock.Monotonic() < give_up) {
    core::ServiceEvents(board);
  }
}

namespace {

template <typename WriteOnce>
void WriteWithRetries(Board& board, WriteOnce write_once) {
  for (int attempt = 0;; ++attempt) {
    if (write_once()) return;
    // /RE retries a failing write; give up after a minute of failures.
    if (board.Has("/RE") && attempt < 12000) {
      core::IdleWait(board);
      continue;
    }
    if (board.errors.context == 57) return;
    throw core::BoardError(57, "COM" + board.settings.com_port_text, 0);
  }
}

}  // namespace

void ComWrite(Board& board, std::string_view text) {
  if (!LineInUse(board)) return;
  // Text mode: a line feed after every CR. Text without one goes as it is.
  std::string with_line_feeds;
  std::string_view bytes = text;
  if (text.find('\r') != std::string_view::npos) {
    with_line_feeds.reserve(text.size() + 8);
    std::size_t from = 0;
    for (std::size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', from)) {
      with_line_feeds.append(text, from, cr + 1 - from);
      with_line_feeds += '\n';
      from = cr + 1;
    }
    with_line_feeds.append(text, from);
    bytes = with_line_feeds;
  }
  WriteWithRetries(board, [&] { return board.os.port.Write(bytes); });
  // A caller who reads slowly is waited for, keys and the timer served
  // meanwhile; one who reads nothing at all loses the line in the port.
  while (board.os.port.Backlogged(5) && CarrierLine(board)) core::ServiceEvents(board);
}

void FlushComOutput(Board& board) {
  if (LineInUse(board)) board.os.port.Flush();
}

void ComWriteEscape(Board& board, std::string_view sequence) {
  if (!LineInUse(board)) return;
  WriteWithRetries(board, [&] { return board.os.port.WriteEscape(sequence); });
}

}  // namespace line
