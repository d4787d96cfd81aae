// The board of the several-lines load test: one board directory with its
// settings, file area, protocols and FTX.BAT, and N lines on it. Each line
// is a loop of runs of the real `veko /RU /SH` as the demo loader keeps
// one: a run serves one call, the next run starts when it ends. Each line
// has a console of its own (a pseudo-terminal, as the SysOp's screen) and,
// today, a telnet port of its own: the loop holds the listening socket and
// hands it to every run (LISTEN_FDS).
//
// How a caller finds a line is the LineDialer, the one piece to replace when
// the lines come to share their listeners. Today it hunts for a line whose
// run waits at the READY menu (its console shows the READY prompt), as a
// caller's modem finds a line that answers.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "several_lines_journal.h"

namespace several_lines {

class LineDialer {
 public:
  virtual ~LineDialer() = default;
  // The port to dial for the caller's next call, once a line is free to
  // answer it; -1 when none was within `seconds`.
  virtual int Dial(int caller, double seconds) = 0;
  // The line a port belongs to, for the journal; -1 when it is no line's.
  virtual int LineOf(int port) const = 0;
};

// Writes the board's files: VEKO.INI for the telnet modem on an inherited
// socket, one file area "files" with its FILES.LST, the demo's PROTOCOL.INI
// and ftx.bat, CALL.LOG at 0 and OPTIMIZE.LOG with today's date (no daily
// maintenance falls due unless the test moves it), and a board in use: one
// user in USER.LOG and one message of his in MAIN. Returns those two as a
// journal, to be kept like everything the callers add.
// With `numbered_lines` above 0 VEKO.INI says LINES= that many.
Journal PrepareBoard(const std::filesystem::path& board_dir,
                     const std::filesystem::path& source_dir, int numbered_lines = 0);

// Makes the daily maintenance due at the next start of a run, as the first
// start after midnight finds it (the stored date is another day's).
void MakeMaintenanceDue(const std::filesystem::path& board_dir);

struct RunEnd {
  int line = 0;
  int status = 0;        // exit code, or 128 + signal
  bool stopped = false;  // quit at READY (or killed) when the test ended
};

class LineSet : public LineDialer {
 public:
  // `log_dir` takes each line's console output (line-N.log); `environment`
  // is added to every run's (NAME=VALUE). With `numbered`, each line's runs
  // are given their line (/LI:n), which keeps its own NODE.LOG and transfer
  // marker in its folder.
  LineSet(std::filesystem::path board_dir, std::filesystem::path log_dir, int lines,
          std::string veko_binary, std::vector<std::string> environment = {},
          bool numbered = false);
  ~LineSet();
  LineSet(const LineSet&) = delete;
  LineSet& operator=(const LineSet&) = delete;

  // Binds the listeners, opens the consoles and starts the loops; false
  // with the reason.
  bool Start(std::string* error);
  int lines() const { return static_cast<int>(lines_.size()); }
  int Dial(int caller, double seconds) override;
  int LineOf(int port) const override;

  // Ends every line as the SysOp does: no run starts any more, and each run
  // is quit at its READY menu (ESC); a run that does not get there or does
  // not end in time is killed.
  void Stop();
  std::vector<RunEnd> ends() const;
  // Lock questions the runs asked at their consoles, where nobody is to
  // answer them (the test answers them, as the SysOp would).
  int console_questions() const;
  // What the sanitizers reported in the consoles, empty when nothing.
  std::string SanitizerReports() const;

 private:
  struct Line {
    int number = 0;
    int listener = -1;
    int port = 0;
    int master = -1, slave = -1;  // the console
    int log = -1;
    std::thread loop, reader;
    int pid = -1;        // the run now, -1 between runs
    bool ready = false;  // the run waits at READY and no caller has taken it
    bool stopped = false;
  };
  void Loop(Line& line);
  void Read(Line& line);
  void StopLine(Line& line);

  std::filesystem::path board_dir_, log_dir_;
  std::string veko_;
  std::vector<std::string> environment_;
  bool numbered_ = false;
  std::vector<std::unique_ptr<Line>> lines_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool closing_ = false;  // the readers end
  std::vector<RunEnd> ends_;
  int console_questions_ = 0;
};

}  // namespace several_lines
