#include "session/errors.h"

#include "io/error_line.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "logs/node_log.h"
#include "session/program_end.h"
#include "text/text.h"

namespace session {

std::string ErrorDetail(Board& board, int number, int line, int device_code,
                        std::string_view device, std::string_view unit) {
  std::string detail = "(Error" + text::BlankNum(number) + " at line number" +
                       text::BlankNum(line) + " in " + text::Upper(unit) + " module";
  if (!device.empty() && board.Has("/DE")) {
    detail += " - Device code" + text::BlankNum(device_code) + " via " + text::Upper(device);
  }
  return detail + ")";
}

void ReportError(Board& board, const core::BoardError& error, std::string_view unit) {
  ReportError(board, error.number(), error.line(), error.device_code(), error.device(), unit);
}

void ReportError(Board& board, int number, int line, int device_code, std::string_view device,
                 std::string_view unit) {
  core::ErrorState& errors = board.errors;
  ++errors.counter;
  if (errors.counter > 10) throw core::RunEnded{0};  // ends at once, nothing more is written
  if (errors.counter == 10) ProgramEnd(board, true, 0);

  const std::string message = core::ErrorText(number);
  if (number == 200) return;

  io::RemoveInputCursor(board);
  io::ShowErrorLine(board, message, true);

  const std::string detail = ErrorDetail(board, number, line, device_code, device, unit);
  if (board.Has("/DE")) io::Out(board, detail);
  if (board.Has("/ER")) board.os.printer.PrintLine(detail);
  logs::WriteNodeLog(board, detail);

  // Until the caller has passed the admission checks an error ends the run
  // (a LastOnDate of today alone would also let an unknown caller, or one
  // whose log-on update failed, into the MAIN menu unchecked).
  if (!board.call.admitted || !board.call.SomebodyOnLine()) {
    if (number == 255) board.call.remote = true;  // so that the program end hangs up
    ProgramEnd(board, false, 0);
  }
  board.input.echo_mask = false;
  if (number == 7) logs::FlushNodeLog(board, false);
}

}  // namespace session
