// The real veko binary (or any program) on a pseudo-terminal of 80x25 with
// TERM=xterm, for end-to-end tests: send keys, wait for text on the screen,
// read row 25, wait for the exit code. Every wait has a time-out.
//
//   PtyProcess p(VEKO_BINARY, {"/RU"}, board_dir);
//   ASSERT_TRUE(p.WaitFor("Waiting for call # 1", 10)) << p.ScreenText();
//   p.Send("\x1b");
//   EXPECT_EQ(p.WaitExit(10), 1);
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pty_child.h"
#include "testing/screen_model.h"

namespace testing_support {

struct PtyOptions {
  // Added to the environment besides TERM=xterm and a UTF-8 LC_ALL.
  std::vector<std::pair<std::string, std::string>> environment;
  bool stdin_from_null = false;  // no console: the program's stdin is /dev/null
  // The terminal answers cursor position requests, as real ones do.
  bool answers_cursor_reports = false;
  bool cp437_screen = false;  // draws a glyph for each byte, as a BBS terminal does
};

class PtyProcess {
 public:
  PtyProcess(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& working_directory, const PtyOptions& options = {});

  bool started() const { return started_; }
  const std::string& start_error() const { return start_error_; }

  // Keys as the terminal sends them ("\x1bOP" is F1 on xterm).
  void Send(std::string_view keys);
  // Reads output until the screen shows the text; false after `seconds`.
  bool WaitFor(std::string_view text, double seconds);
  // Reads output until row `row` of the screen contains the text.
  bool WaitForRow(int row, std::string_view text, double seconds);
  // Reads output until `done` answers true (checked after every read).
  bool WaitUntil(const std::function<bool()>& done, double seconds);
  // Reads output until the bytes written since start contain the text.
  bool WaitForOutput(std::string_view text, double seconds);
  // Reads whatever comes for about `seconds`.
  void Settle(double seconds);

  // The exit status (code, or 128 + signal); -1 when the program still ran
  // after `seconds`, in which case it is killed.
  int WaitExit(double seconds);
  bool Signal(int signal_number) { return child_.Signal(signal_number); }
  bool Running() { return started_ && !child_.Poll(); }
  // The terminal is as a shell wants it: line mode, echo, signal keys.
  bool TerminalRestored() const { return child_.LineModeWithEcho(); }

  std::string ScreenRow(int row) const { return screen_.Row(row); }
  std::string ScreenText() const { return screen_.Text(); }
  const ScreenModel& screen() const { return screen_; }
  // Every byte the program wrote to its terminal.
  const std::string& Transcript() const { return transcript_; }

 private:
  // One read waiting at most timeout_ms; the number of bytes that came.
  std::size_t Pump(int timeout_ms);

  platform::PtyChild child_;
  ScreenModel screen_;
  std::string transcript_;
  bool started_ = false;
  std::string start_error_;
  bool answers_cursor_reports_ = false;
};

}  // namespace testing_support
