// A message's text between the board and the network, both ways, with no
// I/O. Going out, the board's CP437 lines become the text of a packed
// message. Coming in, a message's text lines (its kludges, SEEN-BY and PATH
// already taken apart) become the board's lines of at most 78 characters in
// CP437, its tear and Origin lines last as readers know them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ftn/address.h"
#include "ftn/message_body.h"

namespace echo {

inline constexpr std::size_t kLineWidth = 78;  // a text record
// A message tossed here keeps at most this many lines; the rest is cut with
// a line saying so (a group holds 32,767 text records in all).
inline constexpr std::size_t kMaxTossedLines = 500;

// The tear line's text, after "--- ".
inline constexpr char kTearText[] = "VEKO";

// The board's lines as text lines of a message: a control byte a line
// could start a kludge with, or that no text carries, becomes ".".
std::vector<std::string> OutgoingLines(const std::vector<std::string>& lines);

// The Origin line's text for the board: "text (address)", the text cut so
// that the whole line stays within 79 characters.
std::string OriginText(std::string_view text, const ftn::Address& own);

// A name or subject from a message, brought to CP437 from the message's set
// and cut to `width`; control bytes become ".".
std::string IncomingField(std::string_view text, const ftn::MessageBody& body, std::size_t width);

struct IncomingText {
  std::vector<std::string> lines;  // at least one
  bool unknown_charset = false;
  std::size_t replaced = 0;  // characters CP437 has no glyph for
  bool cut = false;
};
// `text_size` is the size of the text as it came, said when it is cut
// (`text_cut`, or too many lines); `note`, when not empty, is a first line
// of the board's own.
IncomingText IncomingLines(const ftn::MessageBody& body, bool text_cut, std::uint64_t text_size,
                           std::string_view note = {});

// Wraps one line at the last blank within `width` (or cuts it there when it
// has none).
std::vector<std::string> WrapLine(std::string_view line, std::size_t width = kLineWidth);

}  // namespace echo
