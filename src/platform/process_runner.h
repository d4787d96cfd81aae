// Runs the board's batch files (FTX.BAT, DOORS.BAT, DOS.BAT, DAILY.BAT) and
// the programs they start as child processes, with the caller's line as their
// standard input and output, and waits for them.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/port.h"

namespace platform {

struct ChildLaunch {
  // Run with an argument vector, never a command text: `/bin/sh` with the
  // script and its items as args, so no text a caller typed is read by a shell.
  std::string program;
  std::vector<std::string> args;    // after the program: the script path, then the items
  std::filesystem::path directory;  // working directory; empty: the board's
  std::vector<std::pair<std::string, std::string>> environment;  // added or replaced
  // A transfer: the line is 8-bit clean both ways for the run (on the telnet
  // modem TRANSMIT-BINARY is negotiated, and given up again afterwards).
  bool binary = false;
  // Window size of the terminal a relayed child gets when the caller's client
  // reported none (else it gets the caller's).
  int rows = 24, columns = 80;
};

struct ChildOutcome {
  int exit_status = -1;       // the exit code, or 128 + the signal that ended it
  bool carrier_lost = false;  // the caller went away while it ran (and it was ended)
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs the child and waits for it. `line` is the caller's line while a
  // caller is connected, or nullptr when nobody is on the line (a local
  // session or the daily batch): then the child gets the board's own
  // standard input, output and error (the SysOp's terminal). False, with the
  // reason in `error`, when the child could not be started. A line whose
  // carrier is already gone starts nothing: true with carrier_lost.
  virtual bool Run(const ChildLaunch& launch, Port* line, ChildOutcome* outcome,
                   std::string* error) = 0;
};

// The child leads a session (and process group) of its own when it is on the
// caller's line, and the board is the reaper of whatever it starts, so that
// all of it can be reached, also what leaves the session (setsid) and
// outlives its parent: when the carrier drops, the group and the rest get
// SIGHUP, then SIGTERM and then SIGKILL, each after its grace time while any
// of them still lives. A child that ends by itself has them sent SIGHUP, as a
// terminal does when its session ends, and then the same. The child and what
// was handed to the board are always reaped.
//
// A line that can be handed over as it is (a serial port) becomes the child's
// standard input, output and error; the carrier is watched every 100 ms. The
// telnet modem's connection cannot (telnet needs its codec in between): the
// child gets a pseudo-terminal of its own, whose bytes the modem relays, or
// for a transfer (`binary`) a plain channel, a socket pair, which neither
// holds bytes back nor throws any away.
//
// A local child (no line) stays in the board's process group on the SysOp's
// terminal; as with system(3), the board ignores SIGINT and SIGQUIT while it
// runs, so that Ctrl-C at a shell does not end the board.
class PosixProcessRunner : public ProcessRunner {
 public:
  struct Timings {
    double hangup_grace = 3;     // seconds from SIGHUP to SIGTERM
    double terminate_grace = 3;  // seconds from SIGTERM to SIGKILL
  };
  PosixProcessRunner() = default;
  explicit PosixProcessRunner(Timings timings) : timings_(timings) {}

  bool Run(const ChildLaunch& launch, Port* line, ChildOutcome* outcome,
           std::string* error) override;

 private:
  bool RunLocal(const ChildLaunch& launch, ChildOutcome* outcome, std::string* error);
  bool RunOnLine(const ChildLaunch& launch, LineLoan& loan, ChildOutcome* outcome,
                 std::string* error);

  Timings timings_;
};

}  // namespace platform
