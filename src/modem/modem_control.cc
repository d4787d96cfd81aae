#include "modem/modem_control.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/board.h"
#include "core/error_context.h"
#include "core/events.h"
#include "io/error_line.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "line/com_port.h"
#include "logs/node_log.h"
#include "modem/call_log.h"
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

// How long the program end waits for the carrier to drop after the modem
// was told to hang up; a modem that keeps it longer is logged and left.
constexpr double kCarrierDropSeconds = 30;

// The connect speed: every digit after "CONNECT ", so that 14400, 38400 and
// 115200 are read whole. None, or 0, means 300.
std::string ConnectSpeed(const std::string& message, std::size_t connect_at) {
  std::size_t at = connect_at + 8;
  while (at < message.size() && message[at] == ' ') ++at;
  std::string digits;
  while (at < message.size() && std::isdigit(static_cast<unsigned char>(message[at]))) {
    digits += message[at++];
  }
  if (digits.empty() || text::RoundToInteger(text::ReadNumber(digits)) == 0) return "300";
  return digits;
}

// The last complete line of a modem's answer is a result: a word of the
// result set (CONNECT with whatever follows it) or a numeric result code.
bool EndsWithResult(const std::string& text) {
  if (text.empty() || (text.back() != '\r' && text.back() != '\n')) return false;
  const std::size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return false;
  const std::size_t begin = text.find_last_of("\r\n", end);
  const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
  const std::string line = text.substr(from, end + 1 - from);
  if (line.find_first_not_of("0123456789") == std::string::npos) return true;
  for (const char* word : {"OK", "ERROR", "NO CARRIER", "NO DIALTONE", "BUSY", "NO ANSWER"}) {
    if (line == word) return true;
  }
  return line.rfind("CONNECT", 0) == 0;
}

// A modem built into the port answers as it is written to: the wait ends as
// soon as its result line is complete, after `seconds` at the most. A modem on
// a wire gets the whole time, then what it sent is read.
std::string ReadModemAnswer(Board& board, double seconds) {
  if (!board.os.port.ModemAnswersAtOnce()) {
    io::Pause(board, seconds, false);
    return line::ReadComInput(board);
  }
  const double give_up = board.os.clock.Monotonic() + seconds;
  std::string answer = line::ReadComInput(board);
  while (!EndsWithResult(answer) && board.os.clock.Monotonic() < give_up) {
    core::ServiceEvents(board);
    core::WaitForInput(board, give_up);
    answer += line::ReadComInput(board);
  }
  return answer;
}

}  // namespace

void OpenComPort(Board& board, bool connected) {
  if (board.settings.com_port == 0) return;
  platform::Port& port = board.os.port;
  const core::Settings& s = board.settings;
  port.Choose({s.com_port == 2 ? s.com2_device : s.com1_device, s.telnet_speed, s.carrier_file,
               s.caller_charset, s.ssh_host_key});
  port.Close();
  board.call.port_open = false;
  // Not waiting for a call until the READY menu (see CallAwaited).
  if (!connected) port.AwaitCall(false);
  if (!port.Open(CurrentLineSettings(board))) {
    // Says on which device and why, before the error report that follows:
    // in NODE.LOG, and to the SysOp at the console (never to a caller).
    const std::string reason = port.OpenError().empty()
                                   ? "COM" + s.com_port_text + " (" +
                                         (s.com_port == 2 ? s.com2_device : s.com1_device) +
                                         "): " + std::strerror(errno)
                                   : "COM" + s.com_port_text + ": " + port.OpenError();
    logs::WriteNodeLog(board, reason);
    io::LocalNotice(board, reason, false);
    throw core::BoardError(68, "COM" + s.com_port_text, 0);
  }
  board.call.port_open = true;
  board.call.remote = connected;
  line::FlushComInput(board);
}

void ModemCommand(Board& board, std::string_view text) {
  const std::string command = text::Upper(text);
  if (board.Has("/NU") || board.settings.com_port == 0) return;
  logs::DebugTrace(board, "Modem command = " + command);
  const char escape = static_cast<char>(board.switches.EscapeCharacter());
  bool ok = false;
  for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
    if (command.find(escape) != std::string::npos) {
      if (!line::CarrierPresent(board)) return;  // nothing to escape from
      if (board.os.port.ModemAnswersAtOnce()) {
        line::ComWriteEscape(board, command);
      } else {
        io::Pause(board, 1, false);
        line::ComWrite(board, command);
      }
    } else {
      line::ComWrite(board, command + "\r");
    }
    const std::string response = ReadModemAnswer(board, board.settings.modem_timer);
    logs::DebugTrace(board, "Modem response = " + response);
    ok = response.find("OK") != std::string::npos;
  }
  if (!ok) io::ShowErrorLine(board, "[ " + command + " ] command failed", false);
  line::FlushComInput(board);
}

void ModemInit(Board& board, bool full) {
  if (full && !board.Has("/SK")) ModemCommand(board, "atz");
  ModemCommand(board, "ath0");
  ModemCommand(board, board.settings.modem_ini);
  if (full) {
    ModemCommand(board, "ats2=" + text::NumStr(board.switches.EscapeCharacter()) + "s12=50");
  }
}

void GoOffHook(Board& board) {
  io::Out(board, "");
  io::Out(board, "Going off hook");
  ModemCommand(board, "ath1m0");
}

void AnswerCall(Board& board) {
  if (line::CarrierLine(board)) throw core::BoardError(255);
  if (board.call.local_mode) return;
  CallLogFile(board, CallLogMode::kCountCall);
  io::Out(board, "");
  io::Out(board, "RING:  Waiting for CARRIER~ndc");
  if (board.screen.speaker_on) {
    io::Bell(board);
    for (int series = 0; series < 4; ++series) {
      for (int tone : {4000, 3000, 2000, 1000}) board.os.console.Tone(tone, 2);
    }
  }
  line::FlushComInput(board);
  core::StartSessionTimer(board, board.settings.carrier_detect_timer, false);
  while (!line::CarrierPresent(board)) core::IdleWait(board);  // the timer ends it as NO CARRIER
  core::StopSessionTimer(board);

  if (board.Has("/NU")) {
    io::Out(board, "");
    io::Out(board, "CONNECT " + board.call.line_speed + " (Null modem)~n");
  } else {
    const std::string message = ReadModemAnswer(board, board.settings.modem_timer);
    logs::DebugTrace(board, message);
    const std::size_t connect = message.find("CONNECT");
    if (connect == std::string::npos) {
      if (line::CarrierLine(board)) throw core::BoardError(255);
      NoCarrier(board);
    }
    const std::string suffix = message.find("REL") != std::string::npos ? " RELIABLE" : "";
    board.call.line_speed = ConnectSpeed(message, connect);
    io::Out(board, "");
    io::Out(board, "CONNECT " + board.call.line_speed + suffix + "~n");
  }
  // A network call: how and from where the caller came.
  if (const std::string origin = board.os.port.CallOrigin(); !origin.empty())
    logs::WriteNodeLog(board, origin);
  OpenComPort(board, true);
  line::FlushComInput(board);
  line::ComWrite(board, "\r");
}

void NoCarrier(Board& board) {
  io::RemoveInputCursor(board);
  io::Out(board, "");
  io::Out(board, "NO CARRIER~n");
  core::EndRun(board, false, 0);
}

void DroppedCarrier(Board& board) {
  io::RemoveInputCursor(board);
  io::Out(board, "");
  io::Out(board, "DROPPED CARRIER~n");
  core::EndRun(board, false, 0);
}

void ReleaseModem(Board& board) {
  board.call.remote = false;
  io::Out(board, "");
  io::Out(board, "Deinitializing modem...");
  {
    core::ErrorContext device_errors_ignored(board, 57);
    line::ComWrite(board, "\r");
    ModemCommand(board, std::string(3, static_cast<char>(board.switches.EscapeCharacter())));
    ModemInit(board, false);
    if (!board.Has("/IG")) {
      const double give_up = board.os.clock.Monotonic() + kCarrierDropSeconds;
      while (line::CarrierLine(board)) {
        if (board.os.clock.Monotonic() > give_up) {
          logs::WriteNodeLog(board, "Carrier still present after 30 seconds - going off hook");
          break;
        }
        core::IdleWait(board);
      }
    }
  }
  GoOffHook(board);
}

CallAwaited::CallAwaited(Board& board) : board_(board) { board_.os.port.AwaitCall(true); }

CallAwaited::~CallAwaited() { board_.os.port.AwaitCall(false); }

}  // namespace modem
