// Fakes of the platform for in-process tests: a clock that tests set and
// advance (sleeping advances it), a console with an 80x25 screen model and a
// transcript, a scripted serial line, and a printer that keeps its lines.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/port.h"
#include "platform/printer.h"

namespace testing_support {

class FakeClock : public platform::Clock {
 public:
  FakeClock();
  // date MM-DD-YYYY, time HH:MM:SS
  void Set(const std::string& date, const std::string& time);
  void Advance(double seconds);
  platform::ClockReading Now() override;
  double Monotonic() override { return monotonic_; }
  // Advances the clock by the milliseconds and runs the idle hook: the board
  // is waiting, so a scripted dialogue may take its next step.
  void Sleep(int milliseconds) override;

  std::function<void()> on_idle;

 private:
  long long day_number_ = 0;  // days since 1 March of year 0
  double seconds_ = 0;        // since midnight
  double monotonic_ = 1000;
};

class FakeConsole : public platform::Console {
 public:
  FakeConsole();
  bool Present() const override { return present; }
  void Write(std::string_view text) override;
  void NewLine() override;
  void WriteAnsi(std::string_view text) override;
  void SetColour(int foreground, int background) override;
  void Clear() override;
  int Row() const override { return row_; }
  int Column() const override { return column_; }
  void MoveCursor(int row, int column) override;
  void ShowHardwareCursor(bool visible) override { cursor_visible = visible; }
  bool HasColourAdapter() const override { return colour_adapter; }
  std::optional<platform::Key> ReadKey() override;
  void Tone(int frequency, double ticks) override { tones.push_back(frequency); }
  void Suspend() override {
    ++suspended;
    lent = true;
  }
  void Resume() override { lent = false; }

  // Keys the SysOp types; "\x1b" is ESC.
  void Type(std::string_view keys);
  void PressFunctionKey(int n);
  // Everything written, as text: line ends are "\n", colours leave no
  // trace, and an overlay taken back at once (the input routine's drawn
  // cursor: at most two characters, then the cursor moved back over them)
  // is dropped again; backspaces and CRs are kept as they came.
  const std::string& transcript() const { return transcript_; }
  void ClearTranscript() { transcript_.clear(); }
  // One row of the screen model, right-trimmed.
  std::string ScreenRow(int row) const;

  bool present = true;
  bool colour_adapter = true;
  bool cursor_visible = true;
  int foreground = 7, background = 0;
  int bells = 0;
  int suspended = 0;  // times the terminal was lent to a local program
  bool lent = false;  // lent now
  std::vector<int> tones;
  std::vector<std::string> ansi_lines;  // what went through WriteAnsi

 private:
  void Put(unsigned char c);
  void LineFeed();
  std::deque<platform::Key> keys_;
  std::size_t last_write_ = 0;  // length of the write just before, for the overlay rule
  std::string transcript_;
  std::vector<std::string> screen_;
  int row_ = 1, column_ = 1;
};

class ScriptedPort : public platform::Port {
 public:
  void Choose(const platform::LineChoice& line) override { choice = line; }
  bool Open(const platform::LineSettings& settings) override;
  void Close() override { open = false; }
  bool Write(std::string_view bytes) override;
  std::string ReadAvailable() override;
  bool Carrier() override { return carrier; }
  bool ModemAnswersAtOnce() const override { return answers_at_once; }
  bool Backlogged(int) override { return backlogged_turns > 0 && backlogged_turns-- > 0; }
  bool WriteEscape(std::string_view sequence) override;
  std::string OpenError() const override { return open_error; }

  // Bytes that arrive from the modem or the caller.
  void Receive(std::string_view bytes) { incoming_ += bytes; }
  const std::string& sent() const { return sent_; }
  void ClearSent() { sent_.clear(); }
  // Answers every command line the board sends (text before CR) with `reply`.
  std::function<std::string(const std::string& command)> modem;

  bool open = false;
  bool carrier = false;
  bool fail_writes = false;
  // Open fails (errno ENODEV), with this reason when it is not empty.
  bool fail_open = false;
  std::string open_error;
  // A modem built into the port: the escape goes through WriteEscape, counted
  // in `escapes`, and the modem answers it with `modem("+++")`.
  bool answers_at_once = false;
  int escapes = 0;
  // Backlogged answers true this many times.
  int backlogged_turns = 0;
  int opens = 0;
  platform::LineSettings settings;
  platform::LineChoice choice;

 private:
  std::string incoming_;
  std::string sent_;
  std::string command_;
};

class RecordingPrinter : public platform::Printer {
 public:
  void PrintLine(std::string_view line) override { lines.emplace_back(line); }
  void SetDestination(const std::filesystem::path& path) override { destination = path; }
  std::vector<std::string> lines;
  std::filesystem::path destination;
};

}  // namespace testing_support
