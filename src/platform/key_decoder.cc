#include "platform/key_decoder.h"

#include <algorithm>

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr std::size_t kLongestSequence = 32;  // a longer one is junk: dropped

// "ESC [ n ~": xterm, rxvt, tmux and the Linux console agree on 11-21
// (rxvt and PuTTY send 11-15 for F1-F5, xterm sends those only in its
// vt220 mode; the Linux console starts at 17 for F6). 16 and 22 are gaps.
int FunctionFromTilde(int n) {
  switch (n) {
    case 11:
      return 1;
    case 12:
      return 2;
    case 13:
      return 3;
    case 14:
      return 4;
    case 15:
      return 5;
    case 17:
      return 6;
    case 18:
      return 7;
    case 19:
      return 8;
    case 20:
      return 9;
    case 21:
      return 10;
    default:
      return 0;
  }
}

// SS3 P-S and CSI P-S (with modifiers, "ESC [ 1 ; 2 P") are F1-F4.
int FunctionFromLetter(unsigned char c) { return c >= 'P' && c <= 'S' ? c - 'P' + 1 : 0; }

int FirstParameter(const std::string& params) {
  int n = 0;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > 1000) return 0;
  }
  return n;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, double now) {
  for (unsigned char c : bytes) {
    Tick(now);
    now_ = now;
    Byte(c);
  }
}

void KeyDecoder::Tick(double now) {
  if (state_ == State::kEscape && now - escape_at_ >= kLoneEscapeSeconds) {
    Emit(Key::Char(27));
    state_ = State::kGround;
  } else if ((state_ == State::kCsi || state_ == State::kSs3 || state_ == State::kLinuxF) &&
             now - escape_at_ >= kStaleSequenceSeconds) {
    state_ = State::kGround;  // a sequence that never ended is no key
  }
}

double KeyDecoder::SecondsToTick(double now) const {
  if (state_ == State::kEscape) return std::max(0.0, escape_at_ + kLoneEscapeSeconds - now);
  if (state_ == State::kCsi || state_ == State::kSs3 || state_ == State::kLinuxF) {
    return std::max(0.0, escape_at_ + kStaleSequenceSeconds - now);
  }
  return -1;
}

std::optional<Key> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Ground(unsigned char c) {
  if (c == 27) {
    state_ = State::kEscape;
    escape_at_ = now_;
    return;
  }
  if (c < 128 || !utf8_) {
    if (c != 0) Emit(Key::Char(c));  // NUL (Ctrl-@) is no board key
    return;
  }
  // UTF-8 lead byte; stray continuation bytes and invalid leads are dropped.
  if (c >= 0xC2 && c <= 0xDF) {
    code_point_ = c & 0x1F;
    utf8_left_ = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    code_point_ = c & 0x0F;
    utf8_left_ = 2;
  } else if (c >= 0xF0 && c <= 0xF4) {
    code_point_ = c & 0x07;
    utf8_left_ = 3;
  } else {
    return;
  }
  state_ = State::kUtf8;
}

void KeyDecoder::Byte(unsigned char c) {
  switch (state_) {
    case State::kGround:
      Ground(c);
      return;

    case State::kEscape:
      if (c == '[') {
        state_ = State::kCsi;
        params_.clear();
      } else if (c == 'O') {
        state_ = State::kSs3;
        params_.clear();
      } else {
        // ESC and then a key (Alt+key, or ESC typed twice): both are keys.
        Emit(Key::Char(27));
        state_ = State::kGround;
        Ground(c);
      }
      return;

    case State::kCsi:
      if (c == '$' && !params_.empty() &&
          params_.find_first_not_of("0123456789;") == std::string::npos) {
        FinishCsi(c);  // rxvt's Shift+F-key: "$" ends it, though ECMA-48 calls "$" intermediate
        state_ = State::kGround;
      } else if (c == '[' && params_.empty()) {
        state_ = State::kLinuxF;  // Linux console F1-F5: ESC [ [ A..E
      } else if (c >= 0x20 && c <= 0x3F) {
        params_ += static_cast<char>(c);
        if (params_.size() > kLongestSequence) state_ = State::kGround;
      } else if (c >= 0x40 && c <= 0x7E) {
        FinishCsi(c);
        state_ = State::kGround;
      } else {
        state_ = State::kGround;  // broken sequence: dropped, the byte is read anew
        Ground(c);
      }
      return;

    case State::kSs3:
      // Older xterms put a modifier digit before the letter: ESC O 2 P.
      if (c >= '0' && c <= '9' && params_.size() < kLongestSequence) {
        params_ += static_cast<char>(c);
        return;
      }
      state_ = State::kGround;
      if (int f = FunctionFromLetter(c)) {
        Emit(Key::Function(f));
      } else if (c < 0x40 || c > 0x7E) {
        Ground(c);  // not a sequence after all
      }
      return;

    case State::kLinuxF:
      state_ = State::kGround;
      if (c >= 'A' && c <= 'E') Emit(Key::Function(c - 'A' + 1));
      return;

    case State::kUtf8:
      if ((c & 0xC0) != 0x80) {
        state_ = State::kGround;  // cut short: the partial character is dropped
        Ground(c);
        return;
      }
      code_point_ = (code_point_ << 6) | (c & 0x3F);
      if (--utf8_left_ > 0) return;
      state_ = State::kGround;
      // Only letters, signs and drawing characters: a typed glyph of a control
      // code (an arrow "↑" is Ctrl-X on the PC) must not act as that control.
      if (auto code = Utf8ToCp437(code_point_); code && *code >= 128) Emit(Key::Char(*code));
      return;
  }
}

void KeyDecoder::FinishCsi(unsigned char final_byte) {
  // rxvt marks Shift, Ctrl and Ctrl+Shift function keys with $, ^ and @.
  if (final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@') {
    if (int f = FunctionFromTilde(FirstParameter(params_))) Emit(Key::Function(f));
    return;
  }
  if (int f = FunctionFromLetter(final_byte)) {
    // Plain "ESC [ P" or with modifiers "ESC [ 1 ; 2 P"; private ones are not keys.
    if (params_.empty() || params_[0] == '1') Emit(Key::Function(f));
  }
  // Everything else (arrows, Home, End, PgUp, focus and mouse reports) is dropped.
}

}  // namespace platform
