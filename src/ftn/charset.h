// The character set a message declares (the CHRS kludge, or the older
// CHARSET) and its text brought to the board's CP437. CP437 and ASCII pass
// as they are; LATIN-1 (ISO-8859-1), LATIN-9 (ISO-8859-15), CP1252, CP850,
// CP865 and UTF-8 are converted, each character CP437 has no glyph for
// becoming kReplacement; a set not known here is kept as bytes and reported,
// so that the tosser can mark the message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ftn/message_body.h"

namespace ftn {

// What stands for a character CP437 cannot show: '?', as plain as a
// terminal shows it; the conversion counts how many it put in.
inline constexpr char kReplacement = '?';

enum class MessageCharset {
  kCp437,
  kAscii,
  kLatin1,
  kLatin9,
  kCp1252,
  kCp850,
  kCp865,
  kUtf8,
  kUnknown
};

struct DeclaredCharset {
  MessageCharset charset = MessageCharset::kCp437;
  std::string name;  // as declared, upper case; empty when none is
  int level = -1;    // CHRS level, -1 when not given
};

// From a CHRS value ("LATIN-1 2") or a CHARSET value ("LATIN-1").
DeclaredCharset ParseCharsetName(std::string_view value);
// The first CHRS or CHARSET kludge of the message; CP437 when it has none
// (the board's own set, and what mail without the kludge is taken for).
DeclaredCharset CharsetOf(const std::vector<Kludge>& kludges);

struct Converted {
  std::string text;
  std::size_t replaced = 0;  // characters that became kReplacement
  bool unknown = false;      // the set is not known: the text is unchanged
};
Converted ToCp437(std::string_view text, MessageCharset charset);

// The kludge the board writes into what it sends: "CHRS: CP437 2".
Kludge Cp437Kludge();

}  // namespace ftn
