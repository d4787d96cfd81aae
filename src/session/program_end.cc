#include "session/program_end.h"

#include "core/events.h"
#include "core/run_control.h"
#include "io/error_line.h"
#include "io/output.h"
#include "io/version_banner.h"
#include "logs/node_log.h"
#include "modem/modem_control.h"
#include "session/chat.h"
#include "session/errors.h"
#include "session/events.h"
#include "store/who_is_on.h"
#include "users/logon.h"

namespace session {

namespace {

// One step of the program end. An error inside it is shown, logged with its
// detail line and counted, and the end goes on; the eleventh error of the
// run ends the program at once.
template <typename Step>
void EndStep(Board& board, Step&& step) {
  try {
    step();
  } catch (const core::BoardError& error) {
    if (++board.errors.counter > 10) throw core::RunEnded{0};
    io::ShowErrorLine(board, core::ErrorText(error.number()), true);
    logs::WriteNodeLog(board, ErrorDetail(board, error.number(), error.line(), error.device_code(),
                                          error.device(), "main"));
  }
}

}  // namespace

void ProgramEnd(Board& board, bool farewell, int exit_code) {
  // A handler that fires while the end is under way (a key, the carrier)
  // does not start it again.
  if (board.errors.ending) throw core::RunEnded{exit_code};
  board.errors.ending = true;
  core::StopSessionTimer(board);

  core::CallState& call = board.call;
  const bool was_remote = call.remote;
  if (call.SomebodyOnLine()) {
    call.local_mode = false;
    EndStep(board, [&] {
      if (farewell) {
        io::Out(board, "");
        io::Out(board, "Thanks for calling!");
      }
      logs::WriteNodeLog(board, "Logged off~ndc");
    });
    // The accounting needs the log-on time the log-on update took.
    if (call.user_number > 0 && call.logon_recorded) {
      EndStep(board, [&] { users::StoreDailyAccounting(board); });
    }
  }
  store::CloseWhoIsOn(board);
  if (was_remote) {
    EndStep(board, [&] {
      modem::ReleaseModem(board);
      if (board.events.reservation) ReservationPage(board);
    });
  }
  call.remote = false;
  board.events.keys_enabled = false;
  EndStep(board, [&] {
    logs::FlushNodeLog(board, true);
    logs::WriteNodeLog(board, "Run completed~ndc");
  });
  EndStep(board, [&] { io::ShowVersionBanner(board, false, true); });
  throw core::RunEnded{exit_code};
}

}  // namespace session
