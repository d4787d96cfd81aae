#include "echo/mail_text.h"

#include <algorithm>

#include "ftn/charset.h"

namespace echo {

namespace {

constexpr std::size_t kOriginLineWidth = 79;
constexpr std::string_view kOriginPrefix = " * Origin: ";
constexpr std::size_t kTabWidth = 8;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string RightTrimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// Tabs to the next stop, every other control byte to ".": the text file
// keeps one line a record, and a byte 3 alone would end the message there.
std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      out.append(kTabWidth - out.size() % kTabWidth, ' ');
    } else {
      out += IsControl(byte) ? '.' : c;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> OutgoingLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const std::string& line : lines) {
    std::string text = line;
    for (char& c : text) {
      if (IsControl(static_cast<unsigned char>(c))) c = '.';
    }
    out.push_back(RightTrimmed(text));
  }
  return out;
}

std::string OriginText(std::string_view text, const ftn::Address& own) {
  const std::string address = " (" + ftn::FormatAddress(own, ftn::AddressForm::k4D) + ")";
  const std::size_t room = kOriginLineWidth - kOriginPrefix.size() - address.size();
  std::string cut(text.substr(0, std::min(room, text.size())));
  for (char& c : cut) {
    if (IsControl(static_cast<unsigned char>(c))) c = '.';
  }
  return RightTrimmed(cut) + address;
}

std::string IncomingField(std::string_view text, const ftn::MessageBody& body, std::size_t width) {
  const ftn::DeclaredCharset set = ftn::CharsetOf(body.kludges);
  std::string field = Printable(ftn::ToCp437(text, set.charset).text);
  const std::size_t start = field.find_first_not_of(' ');
  field.erase(0, start == std::string::npos ? field.size() : start);
  return RightTrimmed(std::string_view(field).substr(0, std::min(width, field.size())));
}

std::vector<std::string> WrapLine(std::string_view line, std::size_t width) {
  std::vector<std::string> pieces;
  while (line.size() > width) {
    std::size_t cut = line.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) {
      pieces.push_back(std::string(line.substr(0, width)));
      line.remove_prefix(width);
    } else {
      pieces.push_back(RightTrimmed(line.substr(0, cut)));
      line.remove_prefix(cut + 1);
    }
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  }
  pieces.push_back(RightTrimmed(line));
  return pieces;
}

IncomingText IncomingLines(const ftn::MessageBody& body, bool text_cut, std::uint64_t text_size,
                           std::string_view note) {
  IncomingText text;
  const ftn::DeclaredCharset set = ftn::CharsetOf(body.kludges);
  auto add = [&](std::string_view line) {
    const ftn::Converted converted = ftn::ToCp437(line, set.charset);
    text.replaced += converted.replaced;
    for (std::string& piece : WrapLine(Printable(converted.text))) {
      text.lines.push_back(std::move(piece));
    }
  };
  auto say = [&](const std::string& line) {
    for (std::string& piece : WrapLine(line)) text.lines.push_back(std::move(piece));
  };
  if (!note.empty()) say(std::string(note));
  if (set.charset == ftn::MessageCharset::kUnknown) {
    text.unknown_charset = true;
    say("[Sent in the character set " + Printable(set.name) + ", shown as it came]");
  }
  for (const std::string& line : body.lines) add(line);
  if (body.tear) add(body.tear->empty() ? "---" : "--- " + *body.tear);
  if (body.origin) add(std::string(kOriginPrefix) + *body.origin);
  if (text.lines.size() >= kMaxTossedLines) {
    text.lines.resize(kMaxTossedLines - 1);
    text_cut = true;
  }
  if (text_cut) {
    text.cut = true;
    say("[Cut short here: the message was " + std::to_string(text_size) + " bytes long]");
  }
  if (text.lines.empty()) text.lines.emplace_back();
  return text;
}

}  // namespace echo
