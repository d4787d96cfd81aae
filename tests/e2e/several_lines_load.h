// One run of the several-lines load test: a fresh board directory, N lines
// of the real veko on it, M callers registering, logging on, posting,
// replying, mailing and uploading for a bounded time (optionally with the
// daily maintenance falling due halfway), then every line ended and the
// board's files checked against the callers' journals.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "several_lines_board.h"
#include "several_lines_check.h"

namespace several_lines {

struct LoadOptions {
  int lines = 8;
  int callers = 0;      // 0: one per line
  double seconds = 25;  // callers begin no call after this
  bool maintenance_midway = false;
  std::string veko;                  // the binary
  std::filesystem::path source_dir;  // for the demo's PROTOCOL.INI and ftx.bat
  std::string sz = "/usr/bin/sz";    // empty or missing: no uploads
  double prompt_wait = 30;
  unsigned seed = 1;
  std::vector<std::string> environment;  // added to every run's
  bool keep_dir = false;                 // leave the board directory for a look
  // Each line a numbered line of LINES= (/LI:n), with its own NODE.LOG and
  // transfer marker in its folder.
  bool numbered_lines = false;
};

struct LoadResult {
  Findings findings;
  std::vector<RunEnd> ends;
  std::string sanitizer_reports;
  std::string start_error;  // why the lines could not start
  std::filesystem::path dir;
};

LoadResult RunLoad(const LoadOptions& options);

}  // namespace several_lines
