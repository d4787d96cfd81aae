#include "netmodem/hayes_emulator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace netmodem {

namespace {

constexpr std::size_t kMaxCommandLine = 250;
// What the board has not read yet; past this the modem's buffer overruns and
// further bytes are lost, as in a modem's own buffer. (The telnet port stops
// reading the caller well before.)
constexpr std::size_t kBoardBufferLimit = 128 * 1024;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits at line[at], capped so that a long run cannot overflow; -1 when
// there are none.
int ReadNumber(const std::string& line, std::size_t& at) {
  if (at >= line.size() || !IsDigit(line[at])) return -1;
  int value = 0;
  while (at < line.size() && IsDigit(line[at])) {
    if (value < 100000) value = value * 10 + (line[at] - '0');
    ++at;
  }
  return value;
}

const char* ResultWord(int code) {
  switch (code) {
    case 0:
      return "OK";
    case 1:
      return "CONNECT";
    case 2:
      return "RING";
    case 3:
      return "NO CARRIER";
    case 6:
      return "NO DIALTONE";
    default:
      return "ERROR";
  }
}

}  // namespace

HayesEmulator::HayesEmulator(HayesOptions options) : options_(std::move(options)) {
  ResetProfile();
}

void HayesEmulator::ResetProfile() {
  echo_ = true;
  quiet_ = false;
  verbose_ = true;
  extended_ = 4;
  s_.fill(0);
  s_[0] = 1;  // an auto-answer modem: it picks up on the first ring
  s_[2] = '+';
  s_[3] = '\r';
  s_[4] = '\n';
  s_[5] = '\b';
  s_[12] = 50;  // guard time in fiftieths of a second
}

void HayesEmulator::ToBoard(std::string_view bytes) {
  const std::size_t room = kBoardBufferLimit - std::min(to_board_.size(), kBoardBufferLimit);
  to_board_.append(bytes.substr(0, room));
}

void HayesEmulator::Emit(Result result) {
  if (quiet_) return;
  const int code = static_cast<int>(result);
  if (!verbose_) {
    ToBoard(std::to_string(code) + "\r");
    return;
  }
  std::string word = ResultWord(code);
  if (result == Result::kConnect && extended_ > 0) word += " " + options_.connect_speed;
  ToBoard("\r\n" + word + "\r\n");
}

void HayesEmulator::EmitText(std::string_view text) {
  ToBoard("\r\n" + std::string(text) + "\r\n");
}

// ---- the line ------------------------------------------------------------

bool HayesEmulator::IncomingCall(double now) {
  if (call_ != Call::kNone || off_hook_) return false;
  call_ = Call::kRinging;
  rings_ = 0;
  ring_read_ = false;
  Ring(now);
  if (board_awaits_carrier_) {
    ring_unread_ = false;
    ring_read_ = drained_after_ring_ = true;
    ring_read_at_ = now;
  }
  return true;
}

void HayesEmulator::Ring(double now) {
  ++rings_;
  last_ring_at_ = now;
  drained_after_ring_ = false;
  ring_spoiled_ = false;
  ring_text_begin_ = to_board_.size();
  Emit(Result::kRing);
  ring_text_end_ = to_board_.size();
  ring_unread_ = ring_text_end_ > ring_text_begin_;
}

void HayesEmulator::Answer(double now) {
  board_awaits_carrier_ = false;
  call_ = Call::kConnected;
  data_mode_ = true;
  escapes_held_ = 0;
  last_board_byte_at_ = now;
  Emit(Result::kConnect);
}

void HayesEmulator::HangUp(Release why) {
  if (call_ == Call::kNone) return;
  call_ = Call::kNone;
  data_mode_ = false;
  escapes_held_ = 0;
  ring_unread_ = false;
  release_ = why;
}

void HayesEmulator::RemoteHangup() {
  if (call_ == Call::kRinging) {
    // A RING the board has not read yet is taken back: nobody is calling.
    if (ring_unread_ && to_board_.size() == ring_text_end_) to_board_.resize(ring_text_begin_);
  } else if (call_ == Call::kConnected) {
    to_caller_.clear();
    Emit(Result::kNoCarrier);
  }
  call_ = Call::kNone;
  data_mode_ = false;
  escapes_held_ = 0;
  ring_unread_ = false;
}

void HayesEmulator::AnswerWhenDue(double now) {
  if (call_ == Call::kRinging && s_[0] > 0 && rings_ >= s_[0] && ring_read_ &&
      drained_after_ring_ && !ring_unread_ && now >= ring_read_at_ + options_.answer_delay) {
    Answer(now);
  }
}

void HayesEmulator::BoardOpened(double now) {
  if (call_ == Call::kRinging) SpoilRing(now);
}

void HayesEmulator::SpoilRing(double now) {
  last_command_at_ = now;
  if (call_ != Call::kRinging) return;
  ring_read_ = drained_after_ring_ = false;
  ring_spoiled_ = true;
  ring_unread_ = false;  // a RING still waiting to be read is spoiled as well
}

void HayesEmulator::EscapeNow() {
  if (!OnLine()) return;
  FlushHeldEscapes();
  EnterCommandMode();
}

bool HayesEmulator::Carrier(double now) {
  AnswerWhenDue(now);
  return call_ == Call::kConnected;
}

void HayesEmulator::Tick(double now) {
  if (OnLine() && escapes_held_ > 0 && now - last_escape_at_ >= GuardSeconds()) {
    if (escapes_held_ == 3) {
      EnterCommandMode();
    } else {
      FlushHeldEscapes();  // the next one came too late
    }
  }
  AnswerWhenDue(now);
  const bool ring_again = ring_spoiled_ && options_.ring_again_after_setup >= 0 &&
                          now - last_command_at_ >= options_.ring_again_after_setup;
  if (call_ == Call::kRinging && (ring_again || now - last_ring_at_ >= options_.ring_interval)) {
    if (ring_again) {
      --rings_;  // the RING the set-up took does not count against the caller
    }
    if (rings_ >= options_.rings_before_giving_up) {
      HangUp(Release::kNoAnswer);
    } else {
      Ring(now);
    }
  }
}

double HayesEmulator::SecondsToTimer(double now) const {
  double due = -1;
  auto at = [&](double when) {
    const double left = std::max(0.0, when - now);
    due = due < 0 ? left : std::min(due, left);
  };
  if (OnLine() && escapes_held_ > 0) at(last_escape_at_ + GuardSeconds());
  if (call_ == Call::kRinging) {
    at(last_ring_at_ + options_.ring_interval);
    if (ring_spoiled_ && options_.ring_again_after_setup >= 0) {
      at(last_command_at_ + options_.ring_again_after_setup);
    }
    if (ring_read_ && drained_after_ring_ && !ring_unread_)
      at(ring_read_at_ + options_.answer_delay);
  }
  return due;
}

// ---- the board's side ----------------------------------------------------

std::string HayesEmulator::TakeForBoard(double now) {
  std::string out;
  out.swap(to_board_);
  if (call_ == Call::kRinging) {
    if (!out.empty()) {
      if (ring_unread_) {
        ring_unread_ = false;
        ring_read_ = board_awaits_carrier_ = true;
        ring_read_at_ = now;
      }
    } else if (!ring_unread_) {
      // The board came back for more and found nothing: it has flushed.
      if (!ring_read_ && !ring_spoiled_) {
        ring_read_ = board_awaits_carrier_ = true;  // quiet mode: no RING text to read
        ring_read_at_ = now;
      }
      drained_after_ring_ = true;
    }
  }
  return out;
}

std::string HayesEmulator::TakeForCaller() {
  std::string out;
  out.swap(to_caller_);
  return out;
}

HayesEmulator::Release HayesEmulator::TakeRelease() {
  const Release why = release_;
  release_ = Release::kNone;
  return why;
}

void HayesEmulator::FromCaller(std::string_view bytes) {
  if (OnLine()) ToBoard(bytes);
}

void HayesEmulator::FromBoard(std::string_view bytes, double now) {
  Tick(now);
  // Data without the escape character, with none held: it all goes to the
  // caller as it is.
  if (OnLine() && escapes_held_ == 0 &&
      (EscapeCode() > 127 ||
       bytes.find(static_cast<char>(EscapeCode())) == std::string_view::npos)) {
    to_caller_.append(bytes);
    if (!bytes.empty()) last_board_byte_at_ = now;
    return;
  }
  for (char c : bytes) {
    if (OnLine()) {
      DataByte(c, now);
    } else {
      CommandByte(c, now);
    }
  }
}

// ---- data mode and the escape sequence -----------------------------------

void HayesEmulator::DataByte(char c, double now) {
  const double guard = GuardSeconds();
  const bool escape = EscapeCode() <= 127 && static_cast<unsigned char>(c) == EscapeCode();
  if (escape && escapes_held_ > 0 && escapes_held_ < 3 &&
      (guard == 0 || now - last_escape_at_ < guard)) {
    ++escapes_held_;
    last_escape_at_ = now;
  } else {
    if (escapes_held_ > 0) FlushHeldEscapes();
    // A sequence starts only after a guard time of silence.
    if (escape && now - last_board_byte_at_ >= guard) {
      escapes_held_ = 1;
      last_escape_at_ = now;
    } else {
      to_caller_ += c;
    }
  }
  last_board_byte_at_ = now;
  if (escapes_held_ == 3 && guard == 0) EnterCommandMode();
}

void HayesEmulator::FlushHeldEscapes() {
  to_caller_.append(static_cast<std::size_t>(escapes_held_), static_cast<char>(EscapeCode()));
  escapes_held_ = 0;
}

void HayesEmulator::EnterCommandMode() {
  escapes_held_ = 0;
  data_mode_ = false;
  prefix_ = Prefix::kNone;
  line_.clear();
  Emit(Result::kOk);
}

// ---- command mode --------------------------------------------------------

void HayesEmulator::CommandByte(char c, double now) {
  if (echo_) ToBoard(std::string_view(&c, 1));
  const bool a = c == 'A' || c == 'a';
  switch (prefix_) {
    case Prefix::kNone:
      if (a) prefix_ = Prefix::kA;
      break;
    case Prefix::kA:
      if (c == 'T' || c == 't') {
        prefix_ = Prefix::kLine;
        line_.clear();
        line_too_long_ = false;
      } else if (c == '/') {  // A/ repeats the last command line
        prefix_ = Prefix::kNone;
        ExecuteLine(last_line_, now);
      } else if (!a) {
        prefix_ = Prefix::kNone;
      }
      break;
    case Prefix::kLine:
      if (static_cast<unsigned char>(c) == s_[3]) {
        prefix_ = Prefix::kNone;
        if (line_too_long_) {
          Emit(Result::kError);
        } else {
          last_line_ = line_;
          ExecuteLine(line_, now);
        }
      } else if (static_cast<unsigned char>(c) == s_[5]) {
        if (!line_.empty()) line_.pop_back();
      } else if (c >= 0x20 && c < 0x7f) {
        if (line_.size() < kMaxCommandLine) {
          line_ += c;
        } else {
          line_too_long_ = true;
        }
      }
      break;
  }
}

void HayesEmulator::ExecuteLine(const std::string& line, double now) {
  // A board that sends commands is setting the modem up, not answering: a
  // RING it read in the middle of that does not count, and the call waits
  // for the next RING, which reaches the READY menu.
  board_awaits_carrier_ = false;
  SpoilRing(now);
  std::size_t at = 0;
  bool stop = false, result_sent = false;
  while (at < line.size() && !stop) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    if (!ExecuteCommand(line, at, stop, result_sent, now)) {
      Emit(Result::kError);
      return;
    }
  }
  if (!result_sent) Emit(Result::kOk);
}

bool HayesEmulator::ExecuteCommand(const std::string& line, std::size_t& at, bool& stop,
                                   bool& result_sent, double now) {
  const char command = static_cast<char>(std::toupper(static_cast<unsigned char>(line[at++])));
  auto number_upto = [&](int highest, int& value) {
    const int n = ReadNumber(line, at);
    value = n < 0 ? 0 : n;
    return value <= highest;
  };
  int value = 0;
  switch (command) {
    case 'E':
      if (!number_upto(1, value)) return false;
      echo_ = value == 1;
      return true;
    case 'Q':
      if (!number_upto(1, value)) return false;
      quiet_ = value == 1;
      return true;
    case 'V':
      if (!number_upto(1, value)) return false;
      verbose_ = value == 1;
      return true;
    case 'X':
      if (!number_upto(4, value)) return false;
      extended_ = value;
      return true;
    case 'M':
    case 'L':  // speaker: there is none
      return number_upto(3, value);
    case 'F':
      return number_upto(1, value);
    case 'B':
    case 'C':
    case 'N':
    case 'W':
    case 'Y':
      return number_upto(9, value);
    case 'P':
    case 'T':
      return true;
    case 'I':
      if (!number_upto(9, value)) return false;
      EmitText("VEKO telnet modem");
      return true;
    case 'H':
      if (!number_upto(1, value)) return false;
      if (value == 0) {
        if (call_ == Call::kConnected) HangUp(Release::kHungUp);
        off_hook_ = false;
      } else if (call_ != Call::kConnected) {
        if (call_ == Call::kRinging) HangUp(Release::kBusy);
        off_hook_ = true;
      }
      return true;
    case 'Z':
      if (!number_upto(9, value)) return false;
      if (call_ == Call::kConnected) HangUp(Release::kHungUp);
      off_hook_ = false;
      ResetProfile();
      stop = true;  // a reset ends the command line
      return true;
    case 'A':
      stop = result_sent = true;
      if (call_ == Call::kRinging) {
        Answer(now);
      } else if (call_ == Call::kConnected) {
        Emit(Result::kError);
      } else {
        Emit(Result::kNoCarrier);
      }
      return true;
    case 'O':
      if (!number_upto(1, value)) return false;
      stop = result_sent = true;
      if (call_ == Call::kConnected) {
        data_mode_ = true;
        last_board_byte_at_ = now;
        Emit(Result::kConnect);
      } else {
        Emit(Result::kNoCarrier);
      }
      return true;
    case 'D':  // a telnet line cannot dial out
      stop = result_sent = true;
      Emit(Result::kNoDialtone);
      return true;
    case 'S': {
      const int reg = ReadNumber(line, at);
      if (reg < 0 || reg >= static_cast<int>(s_.size())) return false;
      if (at < line.size() && line[at] == '=') {
        ++at;
        const int v = ReadNumber(line, at);
        if (v > 255) return false;
        s_[reg] = v < 0 ? 0 : v;
      } else if (at < line.size() && line[at] == '?') {
        ++at;
        char text[8];
        std::snprintf(text, sizeof text, "%03d", s_[reg]);
        EmitText(text);
      }
      return true;
    }
    case '&':
    case '\\':
    case '%': {
      if (at >= line.size() || !std::isalpha(static_cast<unsigned char>(line[at]))) return false;
      const char extended = static_cast<char>(std::toupper(static_cast<unsigned char>(line[at++])));
      ReadNumber(line, at);
      if (command == '&' && extended == 'F') ResetProfile();  // factory profile, stays on line
      return true;
    }
    case '+':  // vendor commands: accepted and ignored to the end of the line
      at = line.size();
      return true;
    default:
      // Any other command of a real modem's set-up string is answered OK
      // (with its digits), so a MODEM_INI copied from one costs nothing.
      while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
      return true;
  }
}

}  // namespace netmodem
