#include "testing/pty_process.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds) {
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

PtyProcess::PtyProcess(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& working_directory, const PtyOptions& options)
    : screen_(25, 80, options.cp437_screen),
      answers_cursor_reports_(options.answers_cursor_reports) {
  platform::PtyChildOptions child;
  child.program = program;
  child.arguments = arguments;
  child.working_directory = working_directory;
  child.environment = {{"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}};
  for (const auto& entry : options.environment) child.environment.push_back(entry);
  child.stdin_from_null = options.stdin_from_null;
  started_ = child_.Start(child, &start_error_);
}

std::size_t PtyProcess::Pump(int timeout_ms) {
  const std::string bytes = child_.Read(timeout_ms);
  transcript_ += bytes;
  screen_.Feed(bytes);
  if (const std::string answers = screen_.TakeAnswers();
      answers_cursor_reports_ && !answers.empty()) {
    child_.Write(answers);
  }
  return bytes.size();
}

void PtyProcess::Send(std::string_view keys) {
  Pump(0);
  child_.Write(keys);
}

bool PtyProcess::WaitUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = After(seconds);
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    Pump(20);
    if (child_.closed()) {
      while (Pump(0) > 0) {
      }
      return done();
    }
  }
  return true;
}

bool PtyProcess::WaitFor(std::string_view text, double seconds) {
  return WaitUntil([&] { return screen_.Shows(text); }, seconds);
}

bool PtyProcess::WaitForRow(int row, std::string_view text, double seconds) {
  return WaitUntil([&] { return screen_.Row(row).find(text) != std::string::npos; }, seconds);
}

bool PtyProcess::WaitForOutput(std::string_view text, double seconds) {
  return WaitUntil([&] { return transcript_.find(text) != std::string::npos; }, seconds);
}

void PtyProcess::Settle(double seconds) {
  const auto deadline = After(seconds);
  while (Clock::now() < deadline && !child_.closed()) Pump(20);
}

int PtyProcess::WaitExit(double seconds) {
  const auto deadline = After(seconds);
  for (;;) {
    // Read first: a program blocked on a full terminal never ends otherwise.
    Pump(20);
    if (auto status = child_.Poll()) {
      while (Pump(0) > 0) {
      }
      return *status;
    }
    if (child_.closed()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Clock::now() >= deadline) {
      child_.Signal(SIGKILL);  // the destructor reaps it
      return -1;
    }
  }
}

}  // namespace testing_support
