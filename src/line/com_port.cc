#include "line/com_port.h"

#include "core/board.h"
#include "core/run_control.h"
#include "logs/node_log.h"

namespace line {

Line::Line(core::Board& board)
    : port(board.os.port),
      switches(board.switches),
      call(board.call),
      settings(board.settings),
      errors(board.errors),
      events(board),
      log([&board](std::string_view note) { logs::WriteNodeLog(board, note); }) {}

namespace {

bool LineInUse(const Line& line) { return line.settings.com_port != 0 && line.call.port_open; }

}  // namespace

bool CarrierLine(const Line& line) { return LineInUse(line) && line.port.Carrier(); }

bool CarrierPresent(const Line& line) { return line.switches.Has("/IG") || CarrierLine(line); }

std::string ReadComInput(const Line& line) {
  if (!LineInUse(line)) return {};
  std::string bytes = line.port.ReadAvailable();
  for (const std::string& note : line.port.TakeLineNotes()) line.log(note);
  // The read has just looked at the line: the carrier it found will do.
  if (line.call.remote && !line.switches.Has("/IG") && !line.port.CarrierAsSeen()) {
    core::CarrierLost(line.events);
  }
  return bytes;
}

void FlushComInput(const Line& line) {
  if (!LineInUse(line)) return;
  // A caller who never stops sending must not hold the board here: after a
  // second of it the rest waits for the next read.
  const double give_up = line.events.clock.Monotonic() + 1;
  while (!line.port.ReadAvailable().empty() && line.events.clock.Monotonic() < give_up) {
    core::ServiceEvents(line.events);
  }
}

namespace {

template <typename WriteOnce>
void WriteWithRetries(const Line& line, WriteOnce write_once) {
  for (int attempt = 0;; ++attempt) {
    if (write_once()) return;
    // /RE retries a failing write; give up after a minute of failures.
    if (line.switches.Has("/RE") && attempt < 12000) {
      core::IdleWait(line.events);
      continue;
    }
    if (line.errors.context == 57) return;
    throw core::BoardError(57, "COM" + line.settings.com_port_text, 0);
  }
}

}  // namespace

void ComWrite(const Line& line, std::string_view text) {
  if (!LineInUse(line)) return;
  // Text mode: a line feed after every CR. Text without one goes as it is.
  std::string with_line_feeds;
  std::string_view bytes = text;
  if (text.find('\r') != std::string_view::npos) {
    with_line_feeds.reserve(text.size() + 8);
    std::size_t from = 0;
    for (std::size_t cr = text.find('\r'); cr != std::string_view::npos;
         cr = text.find('\r', from)) {
      with_line_feeds.append(text, from, cr + 1 - from);
      with_line_feeds += '\n';
      from = cr + 1;
    }
    with_line_feeds.append(text, from);
    bytes = with_line_feeds;
  }
  WriteWithRetries(line, [&] { return line.port.Write(bytes); });
  // A caller who reads slowly is waited for, keys and the timer served
  // meanwhile; one who reads nothing at all loses the line in the port.
  while (line.port.Backlogged(5) && CarrierLine(line)) core::ServiceEvents(line.events);
}

void FlushComOutput(const Line& line) {
  if (LineInUse(line)) line.port.Flush();
}

void ComWriteEscape(const Line& line, std::string_view sequence) {
  if (!LineInUse(line)) return;
  WriteWithRetries(line, [&] { return line.port.WriteEscape(sequence); });
}

}  // namespace line
