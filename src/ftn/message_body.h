// The text of a FidoNet-technology message taken apart and put together: the
// AREA line of echomail, the kludge lines (^A, SOH), the text lines, the tear
// and Origin lines, SEEN-BY and PATH. Lines end with CR; LF is ignored. A
// soft CR (0x8D) marks where an earlier program wrapped a line and is
// dropped, unless the message names an 8-bit or UTF-8 character set (CHRS
// level 2 or more), where 0x8D is a character ("ì" in CP437).
//
// The order a message is composed in, and the one the splitter expects:
//
//   AREA:TAG                      echomail only, first line
//   ^AMSGID: 2:200/100 1a2b3c4d   kludges (also read anywhere in the text)
//   text lines
//   --- tear line
//    * Origin: text (2:200/100)
//   SEEN-BY: 200/100 101 201/7    echomail, 2D, the net carried over
//   ^APATH: 200/100
//   ^AVia ...                     further kludges after the text
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftn/address.h"

namespace ftn {

// One kludge line without its SOH and CR, kept as written ("MSGID: 2:200/100
// 1a2b3c4d", "INTL 2:201/7 2:200/100"). The tag ends at ':' or a blank.
struct Kludge {
  std::string line;

  std::string_view Tag() const;
  std::string_view Value() const;
  // "TAG: value", or "TAG value" for the tags that are written without a
  // colon (INTL, FMPT, TOPT, Via).
  static Kludge Make(std::string_view tag, std::string_view value);
  friend bool operator==(const Kludge&, const Kludge&) = default;
};

// A 2D address as SEEN-BY and PATH list them.
struct NetNode {
  std::uint16_t net = 0, node = 0;
  friend auto operator<=>(const NetNode&, const NetNode&) = default;
};

struct MessageBody {
  std::string area;                   // echomail tag; empty for netmail
  std::vector<Kludge> kludges;        // before and within the text, in order
  std::vector<std::string> lines;     // the text, each without its CR
  std::optional<std::string> tear;    // what follows "---" (trimmed; may be empty)
  std::optional<std::string> origin;  // what follows " * Origin: "
  std::vector<NetNode> seen_by;
  std::vector<NetNode> path;
  std::vector<Kludge> trailing;  // kludges after the text (Via)
  // SEEN-BY and PATH entries that were not net/node or node (skipped).
  std::size_t bad_entries = 0;

  const Kludge* Find(std::string_view tag) const;  // first head kludge with the tag
  friend bool operator==(const MessageBody&, const MessageBody&) = default;
};

MessageBody SplitBody(std::string_view text);
std::string ComposeBody(const MessageBody& body);

// The address in parentheses at the end of an Origin line's text.
std::optional<Address> OriginAddress(std::string_view origin);

// A TZUTC value ("0100", "-0500"): the writer's offset from UTC in minutes,
// -1439 to 1439; nullopt for anything else.
std::optional<int> ParseTzutc(std::string_view value);

// SEEN-BY and PATH lines: `prefix` ("SEEN-BY: " or "\x01PATH: ") and the
// entries, each line starting with a full net/node and the net left out
// while it stays the same, no line longer than kControlLineWidth bytes.
inline constexpr std::size_t kControlLineWidth = 79;
std::vector<std::string> FormatNetNodes(std::string_view prefix,
                                        const std::vector<NetNode>& entries);
// The entries of one line's value (after "SEEN-BY:" or "PATH:"); `net` is the
// net carried in from the line before (0 when none; net 0 is refused).
// Counts skipped tokens.
std::vector<NetNode> ParseNetNodes(std::string_view value, std::uint16_t& net,
                                   std::size_t* bad = nullptr);

// The union of both lists, sorted and without repeats, as SEEN-BY keeps it.
std::vector<NetNode> MergeSeenBy(const std::vector<NetNode>& a, const std::vector<NetNode>& b);

// Echomail leaving this board for `links`: its own node and the links join
// SEEN-BY, and it adds itself to PATH unless it stands there last already.
// A point leaves both alone: SEEN-BY and PATH speak of nodes.
void AddExportControl(MessageBody& body, const Address& own, const std::vector<Address>& links);

// True when the SEEN-BY of the message already holds `address` (2D), the
// test that keeps echomail from going back where it was.
bool SeenBy(const MessageBody& body, const Address& address);

}  // namespace ftn
