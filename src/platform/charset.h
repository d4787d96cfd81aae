// The caller's character set. Board text is CP437; a caller whose terminal
// works in UTF-8 gets it translated on the way out (the glyphs the console
// draws, ANSI sequences and colour codes unchanged) and what he types
// translated back to CP437 on the way in, so the board's files stay CP437
// byte for byte. No I/O: the line passes its bytes through these.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class Charset { kCp437, kUtf8 };

// CALLER_CHARSET=: a fixed set for every caller, or chosen per call from the
// terminal type his client reports.
enum class CharsetSetting { kAuto, kCp437, kUtf8 };

// "AUTO", "CP437" or "UTF-8" (also "UTF8"), in any case, blanks around
// ignored; nullopt for anything else.
std::optional<CharsetSetting> ParseCharsetSetting(std::string_view value);

// The set a terminal type stands for, in any case: the BBS terminals and the
// ansi types (SyncTERM, ansi, ansi-bbs, pcansi, scoansi) work in CP437, the
// families of today's terminals (xterm*, linux, screen*, tmux*, rxvt*,
// vt100-vt299, *-256color) in UTF-8. A type not known, or none reported (an
// empty text: a raw TCP client, a modem caller), is CP437: bytes untouched.
Charset CharsetOfTerminal(std::string_view terminal_type);

// Whether the terminal type tells the set for sure: today's terminal
// families (UTF-8) and SyncTERM (CP437) do; the ansi types, which terminals
// of either kind report, an unknown type and none do not.
bool TerminalTypeDecides(std::string_view terminal_type);

// The set for one call: the setting, or with AUTO the terminal's.
Charset ChooseCharset(CharsetSetting setting, std::string_view terminal_type);

// Board bytes on their way to the caller. In CP437 they pass unchanged. In
// UTF-8 each character becomes the glyph the console draws for it, the
// control range included, except BEL, BS, LF and CR, which act as controls;
// ESC and the ANSI sequence after it (ESC [ parameters final) pass unchanged,
// also when a sequence is split between two writes.
class CharsetEncoder {
 public:
  explicit CharsetEncoder(Charset charset) : charset_(charset) {}

  Charset charset() const { return charset_; }
  // Appends the translation of `board_bytes` to `out`.
  void Encode(std::string_view board_bytes, std::string& out);
  std::string Encode(std::string_view board_bytes);

 private:
  enum class State { kText, kEscape, kSequence };

  Charset charset_;
  State state_ = State::kText;
};

// What the caller types, on its way to the board. In CP437 bytes pass
// unchanged. In UTF-8 each character becomes the CP437 byte of the same
// character and one with no CP437 form is dropped; invalid UTF-8 (a stray
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF, a lead
// byte cut short) is dropped byte by byte. A character split between two
// reads is put together: the decoder keeps its place across calls.
class CharsetDecoder {
 public:
  explicit CharsetDecoder(Charset charset) : charset_(charset) {}
  // For stored text that comes from elsewhere (a message from another
  // board): where the decoder above drops a character, this one writes
  // `replacement` in its place and counts it.
  CharsetDecoder(Charset charset, char replacement)
      : charset_(charset), replacement_(static_cast<unsigned char>(replacement)) {}

  Charset charset() const { return charset_; }
  // Appends the board bytes of `caller_bytes` to `out`.
  void Decode(std::string_view caller_bytes, std::string& out);
  std::string Decode(std::string_view caller_bytes);
  // At the end of a whole text: a character cut short there is replaced
  // (with a replacement byte) or dropped.
  void Finish(std::string& out);
  // Characters replaced so far.
  std::size_t replaced() const { return replaced_; }

 private:
  void Lead(unsigned char c, std::string& out);
  void Replace(std::string& out);

  Charset charset_;
  int replacement_ = -1;  // -1: drop instead
  std::size_t replaced_ = 0;
  char32_t code_point_ = 0;                 // the character being read
  int left_ = 0;                            // continuation bytes still to come
  unsigned char low_ = 0x80, high_ = 0xBF;  // the range the next continuation byte may take
};

}  // namespace platform
