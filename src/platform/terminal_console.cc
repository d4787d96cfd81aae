#include "platform/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/key_decoder.h"
#include "platform/terminal_output.h"

namespace platform {

namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;
// Drawing after a quiet spell goes out at once; a run of drawing (a display)
// waits in the console until the board looks for keys twice without drawing
// in between (it waits at a prompt or a pause), or until this much has
// gathered: a display goes out in few large writes.
constexpr std::size_t kWriteAt = 16 * 1024;
constexpr double kQuietSeconds = 0.005;
// What a terminal that stopped reading may owe; past it, what it is owed is
// dropped for the colour and the cursor's place, and drawing goes on from
// there, so that a stalled terminal never holds the board up and shows the
// latest screen once it reads again.
constexpr std::size_t kBacklogLimit = 256 * 1024;
// The keyboard is looked at no more often than this.
constexpr double kKeyPollSeconds = 0.001;
// At the end, how long what is owed may take to go out.
constexpr int kLastWriteMs = 1000;

// What restoring the terminal needs, reachable from a signal handler. Only
// one terminal console is ever in raw mode.
struct RawMode {
  termios saved{};
  volatile sig_atomic_t active = 0;
};
RawMode raw_mode;

constexpr int kRestoredSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGABRT, SIGSEGV};
struct sigaction previous_actions[sizeof kRestoredSignals / sizeof kRestoredSignals[0]];

// Writes all of it; gives up when the terminal is gone. Async-signal-safe.
bool WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(kOutput, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone made the terminal non-blocking: wait until it takes more.
      pollfd fd{kOutput, POLLOUT, 0};
      poll(&fd, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

// Async-signal-safe: only write(2) and tcsetattr(3).
void RestoreTerminal() {
  if (!raw_mode.active) return;
  WriteAll(TerminalOutput::kRestore);
  tcsetattr(kInput, TCSANOW, &raw_mode.saved);
  // Cleared only now: a signal that comes in between restores once more.
  raw_mode.active = 0;
}

void RestoreAtExit() { RestoreTerminal(); }

void OnFatalSignal(int signal_number, siginfo_t* info, void*) {
  const int saved_errno = errno;
  RestoreTerminal();
  for (std::size_t i = 0; i < std::size(kRestoredSignals); ++i) {
    if (kRestoredSignals[i] == signal_number)
      sigaction(signal_number, &previous_actions[i], nullptr);
  }
  // A fault raised by the processor comes again when the handler returns, now
  // to the previous handler (the default, or a sanitizer that reports it). A
  // signal sent by someone is sent again.
  const bool fault = signal_number == SIGSEGV && info && info->si_code > 0;
  if (!fault) raise(signal_number);
  errno = saved_errno;
}

void InstallRestoreHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(RestoreAtExit);
  // The handlers run on a stack of their own, so that even a stack
  // overflow leaves the terminal restored.
  static char alternate_stack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
  for (std::size_t i = 0; i < std::size(kRestoredSignals); ++i) {
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(kRestoredSignals[i], nullptr, &previous_actions[i]);
    // A signal the board was started with ignored (nohup) stays ignored.
    if (previous_actions[i].sa_handler == SIG_IGN) continue;
    sigaction(kRestoredSignals[i], &action, nullptr);
  }
}

bool EnterRawMode() {
  termios saved{};
  if (tcgetattr(kInput, &saved) != 0) return false;
  termios raw = saved;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;  // LF is a line feed only; the console sends CR itself
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~CSIZE) | CS8;
  raw.c_cc[VMIN] = 0;  // read() returns at once with what has arrived
  raw.c_cc[VTIME] = 0;
  if (!raw_mode.active) raw_mode.saved = saved;
  if (tcsetattr(kInput, TCSANOW, &raw) != 0) return false;
  raw_mode.active = 1;
  return true;
}

bool ContainsUtf8(const char* text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// The locale that decides the character set: the first of these that is set.
bool LocaleIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return ContainsUtf8(value);
  }
  return false;
}

bool TerminalHasColour() {
  const char* term = std::getenv("TERM");
  const char* no_colour = std::getenv("NO_COLOR");
  return !(term && std::string_view(term) == "dumb") && !(no_colour && *no_colour);
}

// The terminal gets its own open file description, non-blocking, so that
// the descriptor the board shares with the shell keeps its mode.
int OpenNonBlockingOutput() {
  const int fd = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  return fd >= 0 ? fd : kOutput;
}

class TerminalConsole : public Console {
 public:
  TerminalConsole(bool utf8, bool colour)
      : colour_(colour), output_(utf8, colour), keys_(utf8), fd_(OpenNonBlockingOutput()) {
    output_.StartUp();
    Gather();
  }
  ~TerminalConsole() override {
    WriteOwed(kLastWriteMs);
    RestoreTerminal();
    if (fd_ != kOutput) close(fd_);
  }

  bool Present() const override { return true; }
  void Write(std::string_view text) override {
    output_.Write(text);
    Gather();
  }
  void NewLine() override {
    output_.NewLine();
    Gather();
  }
  void WriteAnsi(std::string_view text) override {
    output_.WriteAnsi(text);
    Gather();
  }
  void SetColour(int foreground, int background) override {
    output_.SetColour(foreground, background);
    Gather();
  }
  void Clear() override {
    output_.Clear();
    Gather();
  }
  int Row() const override { return output_.row(); }
  int Column() const override { return output_.column(); }
  void MoveCursor(int row, int column) override {
    output_.MoveCursor(row, column);
    Gather();
  }
  void ShowHardwareCursor(bool visible) override {
    output_.ShowCursor(visible);
    Gather();
  }
  bool HasColourAdapter() const override { return colour_; }
  void Suspend() override {
    WriteOwed(kLastWriteMs);
    RestoreTerminal();
  }
  void Resume() override {
    if (EnterRawMode()) {
      output_.StartUp();
      Gather();
      WriteOwed(0);
    }
  }

  void PrepareWait(WaitSet& set) override {
    const double now = MonotonicSeconds();
    // Between the lines of a display the keyboard is read at most once a
    // millisecond; a wait watches it, and the look after the wait reads it.
    set.Read(kInput);
    key_look_due_ = true;
    if (const double tick = keys_.SecondsToTick(now); tick >= 0) set.Within(tick);
    // Keys read at the last look wait for the next one; what the board drew
    // goes out as the terminal takes it.
    if (keys_.HasKeys()) set.Within(0);
    if (!gone_ && written_ < owed_.size()) set.Write(fd_);
  }

  std::optional<Key> ReadKey() override {
    if (!drawn_since_key_look_) WriteOwed(0);  // the board waits: show what it drew
    drawn_since_key_look_ = false;
    const double now = MonotonicSeconds();
    if (auto key = keys_.Next()) return key;
    if (key_look_due_ || now - last_key_poll_ >= kKeyPollSeconds) {
      key_look_due_ = false;
      last_key_poll_ = now;
      // What has arrived goes in before the lone-ESC timer is looked at, so
      // that the rest of an F-key sequence read late still joins its ESC.
      pollfd fd{kInput, POLLIN, 0};
      if (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN)) {
        char buffer[256];
        const ssize_t n = read(kInput, buffer, sizeof buffer);
        if (n > 0) keys_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), now);
      }
    }
    keys_.Tick(now);
    return keys_.Next();
  }

 private:
  // Takes what was drawn into what the terminal is owed.
  void Gather() {
    drawn_since_key_look_ = true;
    if (gone_) {
      output_.Drop();
      return;
    }
    const std::size_t before = owed_.size();
    output_.MoveTo(owed_);
    if (owed_.size() == before) return;
    if (owed_.size() > kBacklogLimit) {
      owed_ = output_.Resync();  // where this drawing left the cursor
      written_ = 0;
      write_at_ = kWriteAt;
      return;
    }
    if (owed_.size() >= write_at_) {
      WriteOwed(0);
      return;
    }
    // A drawing that finds the terminal given everything asks the clock
    // whether it comes after a quiet spell; in a run of drawings (a display
    // draws many in a millisecond) only one in so many asks.
    constexpr int kDrawingsPerLook = 32;
    if (before > written_ && ++drawings_unlooked_ < kDrawingsPerLook) return;
    drawings_unlooked_ = 0;
    const double now = MonotonicSeconds();
    const bool after_quiet = now - last_drawn_at_ >= kQuietSeconds;
    last_drawn_at_ = now;
    if (after_quiet) WriteOwed(0);
  }

  // Writes what the terminal takes, waiting up to wait_ms for the rest.
  void WriteOwed(int wait_ms) {
    const double give_up = wait_ms > 0 ? MonotonicSeconds() + wait_ms / 1000.0 : 0;
    while (!gone_ && written_ < owed_.size()) {
      const ssize_t n = write(fd_, owed_.data() + written_, owed_.size() - written_);
      if (n > 0) {
        written_ += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        const double left = give_up - MonotonicSeconds();
        if (left <= 0) break;
        pollfd fd{fd_, POLLOUT, 0};
        poll(&fd, 1, static_cast<int>(left * 1000) + 1);
      } else {
        gone_ = true;  // a terminal that went away takes nothing more; the board goes on
      }
    }
    if (written_ == owed_.size() || gone_) {
      owed_.clear();
      written_ = 0;
    } else if (written_ >= kWriteAt) {
      owed_.erase(0, written_);
      written_ = 0;
    }
    // A terminal that is behind is tried again once as much again has
    // gathered, not at every drawing.
    write_at_ = owed_.size() + kWriteAt;
  }

  bool colour_;
  bool gone_ = false;
  TerminalOutput output_;
  KeyDecoder keys_;
  int fd_;
  std::string owed_;                 // drawn, not yet taken by the terminal
  std::size_t written_ = 0;          // of owed_
  std::size_t write_at_ = kWriteAt;  // the size of owed_ at which to write again
  bool drawn_since_key_look_ = false;
  double last_key_poll_ = 0;
  bool key_look_due_ = false;  // the board has waited: its next look reads the keyboard
  double last_drawn_at_ = 0;
  int drawings_unlooked_ = 0;
};

// No terminal: the board runs for the line alone. The cursor is still kept,
// so Row() and Column() answer as a screen would.
class HeadlessConsole : public Console {
 public:
  bool Present() const override { return false; }
  void Write(std::string_view text) override { Drop(&TerminalOutput::Write, text); }
  void NewLine() override {
    output_.NewLine();
    output_.Drop();
  }
  void WriteAnsi(std::string_view text) override { Drop(&TerminalOutput::WriteAnsi, text); }
  void SetColour(int, int) override {}
  void Clear() override {
    output_.Clear();
    output_.Drop();
  }
  int Row() const override { return output_.row(); }
  int Column() const override { return output_.column(); }
  void MoveCursor(int row, int column) override {
    output_.MoveCursor(row, column);
    output_.Drop();
  }
  void ShowHardwareCursor(bool) override {}
  bool HasColourAdapter() const override { return true; }
  std::optional<Key> ReadKey() override { return std::nullopt; }

 private:
  void Drop(void (TerminalOutput::*write)(std::string_view), std::string_view text) {
    (output_.*write)(text);
    output_.Drop();
  }
  TerminalOutput output_{false, false};
};

}  // namespace

std::unique_ptr<Console> OpenLocalConsole() {
  if (!isatty(kInput) || !isatty(kOutput)) return std::make_unique<HeadlessConsole>();
  InstallRestoreHandlers();
  if (!EnterRawMode()) return std::make_unique<HeadlessConsole>();
  return std::make_unique<TerminalConsole>(LocaleIsUtf8(), TerminalHasColour());
}

}  // namespace platform
