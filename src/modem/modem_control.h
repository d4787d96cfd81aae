// Modem control: commands with their three tries, set-up, going off hook,
// answering a call, and releasing the modem at the end of a call.
#pragma once

#include <string_view>

namespace session { struct Board; }

namespace modem {

void ModemCommand(session::Board& board, std::string_view text);
void ModemInit(session::Board& board, bool full);
void GoOffHook(session::Board& board);
// Run when the READY menu returned because the modem sent something.
void AnswerCall(session::Board& board);
[[noreturn]] void NoCarrier(session::Board& board);
[[noreturn]] void DroppedCarrier(session::Board& board);
void ReleaseModem(session::Board& board);

}  // namespace modem
