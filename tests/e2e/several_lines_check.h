// The checker of the several-lines load test: reads the board's files as
// they are stored (USER.LOG, INDEX.LOG, MAIN.HDR/.MSG/.PTR, WAITING\*.WTG,
// CALL.LOG, NODE.LOG, FILES.LST), with the board's own record codecs, and
// holds them against what the callers were told: every user once and found
// through INDEX.LOG, every post once with its own number and its text
// intact, replies counted right, every mail notice naming its own message,
// CALL.LOG equal to the calls, no NODE.LOG line lost, every upload listed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "several_lines_journal.h"

namespace several_lines {

struct Findings {
  int lines = 0;
  double seconds = 0;

  int calls = 0;  // answered by the board
  int registrations = 0;
  int posts = 0;  // sends the board confirmed, replies and mail included
  int replies = 0, mails = 0;
  int uploads = 0;  // delivered by sz

  int users_lost = 0;            // registered, and no active record of that name
  int users_twice = 0;           // registered once, stored more than once
  int users_unfindable = 0;      // stored, yet the log-in search through INDEX.LOG misses him
  int user_records_damaged = 0;  // of nobody registered, or not of this format

  int posts_lost = 0;
  int posts_twice = 0;
  int numbers_told_twice = 0;    // numbers the board told to more than one post
  int numbers_wrong = 0;         // stored under a number other than the one told
  int texts_damaged = 0;         // the header found, its text or fields not as sent
  int headers_unknown = 0;       // headers of no post any caller sent
  int numbers_out_of_order = 0;  // headers whose number does not match their place
  int replies_miscounted = 0;    // messages whose count is not the replies they got
  int pointers_twice = 0;        // users with more than one pointer record

  int notices_lost = 0;   // private mail whose notice is neither stored nor was shown
  int notices_wrong = 0;  // notices naming another message, or damaged

  int uploads_lost = 0;  // delivered, yet not thanked for, listed once and stored
  int listing_damaged = 0;

  std::int64_t call_log = 0;
  int caller_numbers_twice = 0;  // "Caller # n" told to more than one call
  int node_lines_expected = 0;
  int node_lines_lost = 0;
  int maintenance_runs = 0;
  int maintenance_beside_calls = 0;  // calls on line as a maintenance began, or logging in it

  int lock_questions = 0;     // lock retries that reached the caller as a question
  int console_questions = 0;  // ... or the console of a line with nobody on
  int errors_shown = 0;       // error lines the board showed a caller
  int calls_cut_short = 0;    // calls that did not reach their log-off
  int addressees_missing = 0;
  int runs = 0, runs_failed = 0;  // runs of the board, and those that did not end with 0
  // Seconds: a typed answer to the board's next prompt; the log-on (with
  // the board's own pauses); a call dialled to the line's first prompt.
  double slowest_wait = 0, median_wait = 0, slowest_logon = 0, slowest_answer = 0;

  // The first few cases of each kind, for a failure message.
  std::vector<std::string> problems;
};

// All the callers' journals as one.
Journal Merge(std::vector<Journal> journals);

// Reads the board's files and states the invariants; counts and samples.
Findings Check(const std::filesystem::path& board_dir, const Journal& journal);

// The measured table: a header and one row per run of the test.
std::string TableHeader();
std::string TableRow(const Findings& findings);
// The further counts, posts per second and the waits.
std::string DetailHeader();
std::string DetailRow(const Findings& findings);

}  // namespace several_lines
