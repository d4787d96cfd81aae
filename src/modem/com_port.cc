#include "modem/com_port.h"

#include <cerrno>
#include <cstring>

#include "core/board.h"
#include "core/error_context.h"
#include "core/events.h"
#include "core/run_control.h"
#include "io/output.h"
#include "logs/node_log.h"
#include "text/text.h"

namespace modem {

using core::Board;

namespace {

platform::LineSettings CurrentLineSettings(Board& board) {
  platform::LineSettings line;
  line.speed = board.call.line_speed;
  line.even_seven = board.Has("/E7");
  line.receive_buffer = core::Clamp(board.switches.Value("/RX", ':'), 1, 9999, 1024);
  const long long speed = text::RoundToInteger(text::ReadNumber(board.call.line_speed));
  const int tenth = static_cast<int>(speed / 10);
  line.transmit_buffer = core::Clamp(board.switches.Value("/TX", ':'), 1, tenth, tenth);
  line.stalled_caller_seconds = board.settings.carrier_detect_timer;
  return line;
}

bool LineInUse(const Board& board) {
  return board.settings.com_port != 0 && board.call.port_open;
}

}  // namespace

void OpenComPort(Board& board, bool connected) {
  if (board.settings.com_port == 0) return;
  platform::Port& port = board.os.port;
  const core::Settings& s = board.settings;
  port.Choose({s.com_port == 2 ? s.com2_device : s.com1_device, s.telnet_speed, s.carrier_file, s.caller_charset,
               s.ssh_host_key});
  port.Close();
  board.call.port_open = false;
  // Not waiting for a call until the READY menu (see CallAwaited).
  if (!connected) port.AwaitCall(false);
  if (!port.Open(CurrentLineSettings(board))) {
    // Says on which device and why, before the error report that follows:
    // in NODE.LOG, and to the SysOp at the console (never to a caller).
    const std::string reason =
        port.OpenError().empty()
            ? "COM" + s.com_port_text + " (" + (s.com_port == 2 ? s.com2_device : s.com1_device) +
                  "): " + std::strerror(errno)
            : "COM" + s.com_port_text + ": " + port.OpenError();
    logs::WriteNodeLog(board, reason);
    io::LocalNotice(board, reason, false);
    throw core::BoardError(68, "COM" + s.com_port_text, 0);
  }
  board.call.port_open = true;
  board.call.remote = connected;
  FlushComInput(board);
}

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

}  // namespace modem
