// Helpers of the end-to-end tests of the real veko binary: a board directory
// of its own per test, NODE.LOG and USER.LOG read back, a program's output
// followed in order, and a TCP port that nobody listens on.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "testing/pty_process.h"

namespace e2e {

// Seconds a test waits for one expected text: generous for the sanitizer
// build under a parallel ctest, and still bounding every step.
inline constexpr double kWait = 15;

// A temporary board directory with a VEKO.INI, removed at the end of the test.
class BoardDir {
 public:
  explicit BoardDir(std::string_view veko_ini = "COM_PORT=0\r\n");
  ~BoardDir();
  BoardDir(const BoardDir&) = delete;
  BoardDir& operator=(const BoardDir&) = delete;

  std::string path() const { return path_.string(); }
  void Write(const std::string& name, std::string_view bytes) const;
  // The file's bytes; empty when it does not exist.
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// NODE.LOG's 80-byte records, each with its padding blanks removed.
std::vector<std::string> NodeLogLines(const std::string& node_log);
// The first record at or after `from` that contains `text`; -1 when none does.
int FindLine(const std::vector<std::string>& lines, std::string_view text, int from = 0);
// The records, one a line, for failure messages.
std::string Joined(const std::vector<std::string>& lines);

// Follows what a program writes in the order it writes it: each Next finds
// its text after the end of the previous match, so a sequence of Next calls
// checks the order of the texts, also of texts scrolled off the screen.
class OutputCursor {
 public:
  explicit OutputCursor(testing_support::PtyProcess& process) : process_(process) {}
  // Waits for `text` after the previous match and moves past it.
  bool Next(std::string_view text, double seconds = kWait);
  // Next, as a test assertion that shows the screen when the text is missing.
  testing::AssertionResult Expect(std::string_view text, double seconds = kWait);
  // Expect(prompt), then the keys typed in answer.
  testing::AssertionResult Answer(std::string_view prompt, std::string_view keys);
  // The output after the previous match, as far as it has been read.
  std::string Rest() const;
  std::size_t position() const { return position_; }
  void Skip() { position_ = process_.Transcript().size(); }

 private:
  testing_support::PtyProcess& process_;
  std::size_t position_ = 0;
};

// How often `text` occurs in `haystack`.
int CountOf(std::string_view haystack, std::string_view text);

// A TCP port on 127.0.0.1 that no socket listens on or uses now (from
// /proc/net/tcp and tcp6), picked at random from a range that the system
// does not hand out as ephemeral ports, so that parallel tests rarely meet.
int UnusedTcpPort();

}  // namespace e2e
