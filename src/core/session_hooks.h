// How the rooms below the session (the NODE.LOG writer, the files, the line,
// caller I/O) reach it without naming it: the session implements these hooks
// and installs them on the board before the run starts.
#pragma once

#include <string_view>

namespace core {

class SessionHooks {
 public:
  virtual ~SessionHooks() = default;
  // The console function keys pressed and the session timer, serviced in
  // every wait loop. A handler's nested dialogue (the forced chat) leaves
  // the input results of the interrupted prompt as they were.
  virtual void ServiceEvents() = 0;
  // A hot key typed alone at a prompt after log-on ("@", "$", "%", "?").
  virtual void HotKey(char key) = 0;
  // The "~?" answer lines of a questionnaire shown by the display-file engine.
  virtual void Questionnaire(std::string_view poll, int lines) = 0;
  // The lock retry's question under /SH: true to try again.
  virtual bool AskRetryLocked(std::string_view question) = 0;
  // What NODE.LOG shows of itself: the start of its buffer's flush, the end
  // after `lines` lines were written (the progress dots), and the error line
  // when it refuses lines.
  virtual void NodeLogFlushBegins() = 0;
  virtual void NodeLogFlushEnds(int lines) = 0;
  virtual void NodeLogRefused(std::string_view reason) = 0;
  // The caller's carrier is gone: "DROPPED CARRIER", then the end of the run.
  [[noreturn]] virtual void CarrierLost() = 0;
  // The one way out of a run (ProgramEnd): never returns.
  [[noreturn]] virtual void EndRun(bool farewell, int exit_code) = 0;
};

}  // namespace core
