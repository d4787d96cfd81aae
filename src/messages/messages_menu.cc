#include "messages/messages_menu.h"

// The message base joins the board in its own steps; until then the MAIN
// group needs no opening and its menu returns at once.
namespace messages {

void OpenGroup(session::Board&, std::string_view) {}
void MessagesMenu(session::Board&) {}
void ShowMailWaiting(session::Board&) {}

}  // namespace messages
