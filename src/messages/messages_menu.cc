#include "messages/messages_menu.h"

// The message base joins the board in its own steps; until then the MAIN
// group needs no opening and its menu returns at once.
namespace messages {

void OpenGroup(core::Board&, std::string_view) {}
void MessagesMenu(core::Board&) {}
void ShowMailWaiting(core::Board&) {}

}  // namespace messages
