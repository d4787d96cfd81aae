// A caller of the several-lines load test: calls the board again and again
// until the time is up, each call a telnet connection of its own, and keeps
// a journal of what the board told him. The first call of each person
// registers him; later calls log on, post a message to all, read a message
// of someone else's and reply to it, send private mail to another caller and
// upload a small file with the real sz, then log off.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "several_lines_board.h"
#include "several_lines_journal.h"

namespace several_lines {

// What the callers know of each other, shared between their threads: who is
// registered (mail goes to them) and which public posts the board confirmed
// (replies go to them).
class Community {
 public:
  void AddMember(const Person& person);
  void RemoveMember(const std::string& full_name);
  // A member other than `self`, picked at random.
  std::optional<Person> OtherMember(const std::string& self, std::mt19937& random);
  void AddPost(std::int32_t number, const std::string& tag);
  // One of the latest public posts, picked at random: its number and tag.
  std::optional<std::pair<std::int32_t, std::string>> RecentPost(std::mt19937& random);

 private:
  std::mutex mutex_;
  std::vector<Person> members_;
  std::vector<std::pair<std::int32_t, std::string>> posts_;
};

struct CallerOptions {
  int index = 0;  // 0, 1, ...: names the caller's persons, tags and files
  LineDialer* dialer = nullptr;
  std::filesystem::path work_dir;  // where his uploads are made
  double stop_at = 0;              // steady-clock seconds: no call begins after it
  double prompt_wait = 30;         // seconds one prompt may take
  std::string sz;                  // the sz program; empty: no uploads
  unsigned seed = 1;
};

// Calls until options.stop_at; the journal of all his calls.
Journal RunCaller(const CallerOptions& options, Community& community);

// Seconds of the steady clock, the time base of stop_at.
double SteadySeconds();

}  // namespace several_lines
