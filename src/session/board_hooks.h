// The session's side of the board as the rooms below reach it: the event
// service, the hot keys, the questionnaire, the lock-retry question, what
// NODE.LOG shows, the carrier loss and the end of the run. Installed on the
// board for as long as it lives.
#pragma once

#include "core/board.h"
#include "core/session_hooks.h"

namespace session {

class BoardHooks : public core::SessionHooks {
 public:
  explicit BoardHooks(core::Board& board);
  ~BoardHooks() override;
  BoardHooks(const BoardHooks&) = delete;
  BoardHooks& operator=(const BoardHooks&) = delete;

  void ServiceEvents() override;
  void HotKey(char key) override;
  void Questionnaire(std::string_view poll, int lines) override;
  bool AskRetryLocked(std::string_view question) override;
  void NodeLogFlushBegins() override;
  void NodeLogFlushEnds(int lines) override;
  void NodeLogRefused(std::string_view reason) override;
  [[noreturn]] void CarrierLost() override;
  [[noreturn]] void EndRun(bool farewell, int exit_code) override;

 private:
  core::Board& board_;
};

}  // namespace session
