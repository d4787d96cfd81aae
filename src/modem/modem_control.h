// Modem control: opening the port with the line settings, commands with
// their three tries, set-up, going off hook, answering a call, and releasing
// the modem at the end of a call.
#pragma once

#include <string_view>

namespace core {
struct Board;
}

namespace modem {

// Closes and reopens the port with the current line settings; sets the
// remote flag to `connected`. Does nothing when COM_PORT is 0. A port that
// will not open is said (why, on which device) and reported as error 68.
void OpenComPort(core::Board& board, bool connected);
void ModemCommand(core::Board& board, std::string_view text);
void ModemInit(core::Board& board, bool full);
void GoOffHook(core::Board& board);
// Run when the READY menu returned because the modem sent something.
void AnswerCall(core::Board& board);
[[noreturn]] void NoCarrier(core::Board& board);
[[noreturn]] void DroppedCarrier(core::Board& board);
void ReleaseModem(core::Board& board);

// While one lives the board waits at the READY menu for a call: a modem
// built into the port rings only then, so that a call never meets the
// modem's set-up; one that came meanwhile rings as soon as it is made.
class CallAwaited {
 public:
  explicit CallAwaited(core::Board& board);
  ~CallAwaited();
  CallAwaited(const CallAwaited&) = delete;
  CallAwaited& operator=(const CallAwaited&) = delete;

 private:
  core::Board& board_;
};

}  // namespace modem
