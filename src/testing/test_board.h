// A whole board in-process for scenario tests: fakes behind the platform
// interfaces, a temporary board directory, and a scripted dialogue that takes
// its steps whenever the board waits for input.
//
//   TestBoard t("/RU");
//   t.WriteFile("veko.ini", "COM_PORT=0\r\n");
//   t.dialogue().Expect("Local (CR), Quit (ESC)").Type("q");
//   EXPECT_EQ(t.Run(), 1);
//   EXPECT_THAT(t.NodeLog(), Contains("Quit to DOS from READY menu"));
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/board.h"
#include "platform/file_system.h"
#include "testing/fake_process_runner.h"
#include "testing/fakes.h"

namespace testing_support {

// Thrown out of the board when the dialogue waited too long for its text.
struct DialogueStuck : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Dialogue {
 public:
  // Waits until the console shows the text (after what the last Expect matched).
  Dialogue& Expect(std::string text);
  // Waits until the caller's side of the line shows the text.
  Dialogue& ExpectCaller(std::string text);
  Dialogue& Type(std::string keys);   // the SysOp types at the console
  Dialogue& Call(std::string bytes);  // bytes arrive from the line
  Dialogue& PressFunctionKey(int n);
  Dialogue& Do(std::function<void()> action);  // anything else, in order
  // Lets the board wait this many (fake) seconds before the next step.
  Dialogue& Wait(double seconds);
  // A standing answer: whenever the board waits with the console output
  // ending in `ending`, the SysOp types `keys` (once per such prompt).
  Dialogue& Whenever(std::string ending, std::string keys);

  bool done() const { return next_ >= steps_.size(); }
  // The board is waiting: take every step that can be taken now.
  void Step();

 private:
  friend class TestBoard;
  struct Entry {
    enum Kind { kExpect, kExpectCaller, kAction, kWait } kind;
    std::string text;
    std::function<void()> action;
    double seconds = 0;
  };
  Dialogue& Add(Entry entry);
  FakeClock* clock_ = nullptr;
  FakeConsole* console_ = nullptr;
  ScriptedPort* port_ = nullptr;
  struct Standing {
    std::string ending, keys;
    std::size_t answered_at = std::string::npos;
  };
  void AnswerStanding();
  std::vector<Entry> steps_;
  std::vector<Standing> standing_;
  std::size_t next_ = 0;
  std::size_t console_mark_ = 0;
  std::size_t port_mark_ = 0;
  double waiting_since_ = -1;
  double wait_until_ = -1;
};

class TestBoard {
 public:
  explicit TestBoard(std::string tail = "/RU");
  ~TestBoard();

  core::Board& board() { return *board_; }
  FakeConsole& console() { return console_; }
  FakeClock& clock() { return clock_; }
  ScriptedPort& port() { return port_; }
  RecordingPrinter& printer() { return printer_; }
  FakeProcessRunner& runner() { return runner_; }
  Dialogue& dialogue() { return dialogue_; }
  const std::filesystem::path& dir() const { return dir_; }

  // Files in the board directory, by their exact host names.
  void WriteFile(const std::string& name, const std::string& content);
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // NODE.LOG's records, right-trimmed.
  std::vector<std::string> NodeLog() const;

  // Runs the whole board from start-up to its end; returns the exit code.
  int Run();
  // Runs one operation of the board (a menu, a dialogue) in-process; returns
  // the exit code when the operation ended the run, -1 when it returned.
  int RunStep(const std::function<void()>& operation);

  // Settings as VEKO.INI would have given them.
  void ChangeSettings(const std::function<void(core::Settings&)>& change);

  // Puts a caller on line without going through the modem: the local-mode
  // flag, or (local false) the remote flag on an open line with its carrier
  // up; and the last-on text "Today".
  void LogOnForTest(bool local = true);

 private:
  std::filesystem::path dir_;
  FakeClock clock_;
  FakeConsole console_;
  ScriptedPort port_;
  RecordingPrinter printer_;
  FakeProcessRunner runner_;
  std::unique_ptr<platform::FileSystem> files_;
  std::unique_ptr<core::Board> board_;
  std::unique_ptr<core::SessionHooks> hooks_;
  Dialogue dialogue_;
  double stuck_after_ = -1;
};

}  // namespace testing_support
