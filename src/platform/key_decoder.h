// Turns the bytes a terminal sends for the SysOp's keys into board keys: F1 to
// F10 from the escape sequences of xterm, rxvt, tmux/screen and the Linux
// console, a lone ESC after a short pause, typed UTF-8 as CP437. No I/O.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace platform {

class KeyDecoder {
 public:
  // How long an ESC waits for the rest of a sequence before it is the ESC key.
  static constexpr double kLoneEscapeSeconds = 0.05;
  // An escape sequence still unfinished after this long is dropped.
  static constexpr double kStaleSequenceSeconds = 1.0;

  // utf8: the terminal sends UTF-8, so multibyte input is decoded; otherwise
  // bytes 128-255 pass unchanged as board characters.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // Bytes that arrived at `now` (seconds on a monotonic clock).
  void Feed(std::string_view bytes, double now);
  // Lets time pass: an ESC with nothing after it for kLoneEscapeSeconds
  // becomes the ESC key.
  void Tick(double now);
  // The next decoded key, if any.
  std::optional<Key> Next();
  // Seconds from `now` until Tick has something to decide (a lone ESC, a
  // stale sequence); a negative number when nothing is pending.
  double SecondsToTick(double now) const;
  bool HasKeys() const { return !keys_.empty(); }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxF, kUtf8 };
  void Byte(unsigned char c);
  void FinishCsi(unsigned char final_byte);
  void Ground(unsigned char c);
  void Emit(Key key) { keys_.push_back(key); }

  bool utf8_;
  State state_ = State::kGround;
  double now_ = 0;
  double escape_at_ = 0;
  std::string params_;       // parameter bytes of the sequence being read
  char32_t code_point_ = 0;  // UTF-8 character being read
  int utf8_left_ = 0;
  std::deque<Key> keys_;
};

}  // namespace platform
