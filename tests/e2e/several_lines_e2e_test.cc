// Several lines of the real veko on one board directory, each a loop of runs
// with its own telnet listener, and callers over real telnet connections
// registering, logging on, posting, replying, mailing and uploading with sz
// at once for a bounded time; then the board's stored files are held against
// what each caller was told (several_lines_check.h).
//
// One line keeps everything: that shows the callers and the checker sound.
// Eight lines keep every user, post, number, reply count, pointer, notice
// and count too, each shared write being made under its lock: as runs of
// /SH alone, sharing one NODE.LOG, and as numbered lines (/LI:n), each with
// its NODE.LOG and transfer marker in its own folder. Uploads are made only
// by numbered lines: runs without /LI:n share the marker VEKO.TMP, so one
// line's transfer ending can make another's read as cancelled.
// scripts/bench-lines.sh runs the sweep below over 1 to 16 numbered lines
// and prints the table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "several_lines_load.h"

namespace {

using several_lines::Findings;
using several_lines::LoadOptions;
using several_lines::LoadResult;

LoadOptions Options(int lines, double seconds) {
  LoadOptions options;
  options.lines = lines;
  options.seconds = seconds;
  options.veko = VEKO_BINARY;
  options.source_dir = VEKO_SOURCE_DIR;
  const char* keep = std::getenv("VEKO_LINES_KEEP");
  options.keep_dir = keep != nullptr && *keep != '\0';
  return options;
}

std::string Report(const LoadResult& r) {
  std::string text = several_lines::TableHeader() + several_lines::TableRow(r.findings) + "\n" +
                     several_lines::DetailHeader() + several_lines::DetailRow(r.findings);
  for (const std::string& p : r.findings.problems) text += p + "\n";
  if (!r.sanitizer_reports.empty()) text += r.sanitizer_reports;
  if (r.dir.empty() || !std::filesystem::exists(r.dir)) return text;
  return text + "board kept in " + r.dir.string() + "\n";
}

// Every invariant of a board shared by its lines, as one list of what broke.
void ExpectKeptEverything(const LoadResult& r, bool uploads) {
  ASSERT_EQ(r.start_error, "");
  const Findings& f = r.findings;
  struct Kept {
    const char* what;
    long long found, expected;
  };
  const Kept kept[] = {
      {"users lost", f.users_lost, 0},
      {"users stored twice", f.users_twice, 0},
      {"users the log-in search misses", f.users_unfindable, 0},
      {"damaged user records", f.user_records_damaged, 0},
      {"posts lost", f.posts_lost, 0},
      {"posts stored twice", f.posts_twice, 0},
      {"numbers told to more than one post", f.numbers_told_twice, 0},
      {"posts stored under another number", f.numbers_wrong, 0},
      {"damaged texts", f.texts_damaged, 0},
      {"headers of no post", f.headers_unknown, 0},
      {"numbers out of order", f.numbers_out_of_order, 0},
      {"replies miscounted", f.replies_miscounted, 0},
      {"users with two pointer records", f.pointers_twice, 0},
      {"mail notices lost", f.notices_lost, 0},
      {"notices naming another message", f.notices_wrong, 0},
      {"uploads lost", f.uploads_lost, 0},
      {"damaged FILES.LST lines", f.listing_damaged, 0},
      {"CALL.LOG", f.call_log, f.calls},
      {"caller numbers told to more than one call", f.caller_numbers_twice, 0},
      {"NODE.LOG lines lost", f.node_lines_lost, 0},
      {"lock questions asked of callers", f.lock_questions, 0},
      {"lock questions asked at a console", f.console_questions, 0},
      {"error lines shown to callers", f.errors_shown, 0},
      {"calls cut short", f.calls_cut_short, 0},
      {"addressees not found", f.addressees_missing, 0},
      {"runs that did not end with 0", f.runs_failed, 0},
      {"sanitizer reports", r.sanitizer_reports.empty() ? 0 : 1, 0},
  };
  std::string broken;
  for (const Kept& k : kept) {
    if (k.found != k.expected) {
      broken += std::string(k.what) + ": " + std::to_string(k.found) + ", not " +
                std::to_string(k.expected) + "\n";
    }
  }
  EXPECT_EQ(broken, "") << Report(r);
  // The load did what it is for.
  EXPECT_GT(f.registrations, 0) << Report(r);
  EXPECT_GT(f.posts - f.replies - f.mails, 0) << Report(r);
  EXPECT_GT(f.replies, 0) << Report(r);
  EXPECT_GT(f.mails, 0) << Report(r);
  if (uploads) {
    EXPECT_GT(f.uploads, 0) << Report(r);
  }
}

bool HasSz() { return std::filesystem::exists("/usr/bin/sz"); }

TEST(SeveralLinesE2eTest, OneLineKeepsEveryUserPostNoticeAndCount) {
  const LoadResult r = several_lines::RunLoad(Options(1, 15));
  ExpectKeptEverything(r, HasSz());
  std::cout << Report(r);
}

// Eight lines without line numbers (each run line 1 of its own, as /SH
// alone gives): everything shared is kept but the uploads.
TEST(SeveralLinesE2eTest, EightLinesKeepEveryUserPostNoticeAndCount) {
  LoadOptions options = Options(8, 25);
  options.sz.clear();  // no uploads: they share VEKO.TMP (see above)
  const LoadResult r = several_lines::RunLoad(options);
  ExpectKeptEverything(r, false);
  std::cout << Report(r);
}

// Numbered lines (/LI:n of LINES=8), each with its own transfer marker and
// NODE.LOG: the uploads go through as well.
TEST(SeveralLinesE2eTest, EightNumberedLinesKeepEveryUploadToo) {
  LoadOptions options = Options(8, 25);
  options.numbered_lines = true;
  const LoadResult r = several_lines::RunLoad(options);
  ExpectKeptEverything(r, HasSz());
  std::cout << Report(r);
}

// The daily maintenance falls due halfway through eight numbered lines'
// calls: it runs once, with no call beside it, and loses nothing of theirs.
TEST(SeveralLinesE2eTest, EightLinesWithTheDailyMaintenanceFallingDueMidway) {
  LoadOptions options = Options(8, 30);
  options.numbered_lines = true;
  options.maintenance_midway = true;
  const LoadResult r = several_lines::RunLoad(options);
  ExpectKeptEverything(r, HasSz());
  EXPECT_EQ(r.findings.maintenance_runs, 1) << Report(r);
  EXPECT_EQ(r.findings.maintenance_beside_calls, 0) << Report(r);
  std::cout << Report(r);
}

// The sweep of scripts/bench-lines.sh: VEKO_BENCH_LINES (lines per run,
// "1,2,4,8,16"), VEKO_BENCH_SECONDS (each run's calling time, 120) and
// VEKO_BENCH_MAINTENANCE (not empty: the maintenance falls due halfway).
TEST(SeveralLinesBench, DISABLED_Sweep) {
  const char* list = std::getenv("VEKO_BENCH_LINES");
  const char* seconds = std::getenv("VEKO_BENCH_SECONDS");
  std::vector<int> counts;
  std::istringstream in(list != nullptr ? list : "1,2,4,8,16");
  for (std::string item; std::getline(in, item, ',');) counts.push_back(std::stoi(item));
  std::string table = several_lines::TableHeader(), details = several_lines::DetailHeader();
  for (const int lines : counts) {
    LoadOptions options = Options(lines, seconds != nullptr ? std::atof(seconds) : 120);
    options.numbered_lines = true;
    const char* maintenance = std::getenv("VEKO_BENCH_MAINTENANCE");
    options.maintenance_midway = maintenance != nullptr && *maintenance != '\0';
    const LoadResult r = several_lines::RunLoad(options);
    ASSERT_EQ(r.start_error, "");
    table += several_lines::TableRow(r.findings);
    details += several_lines::DetailRow(r.findings);
    std::cout << Report(r) << std::endl;
  }
  std::cout << "\n" << table << "\n" << details;
}

}  // namespace
