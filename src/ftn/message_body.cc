#include "ftn/message_body.h"

#include <algorithm>
#include <cctype>

namespace ftn {

namespace {

constexpr char kSoh = '\x01';
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr unsigned char kSoftCr = 0x8D;
constexpr std::string_view kSeenByPrefix = "SEEN-BY: ";
constexpr std::string_view kPathPrefix = "\x01PATH: ";
constexpr std::string_view kOriginPrefix = " * Origin: ";

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool IsSeenBy(std::string_view line) { return StartsWith(line, "SEEN-BY:"); }

bool IsOrigin(std::string_view line) {
  return StartsWith(line, kOriginPrefix) || StartsWith(line, kOriginPrefix.substr(1));
}

bool IsTear(std::string_view line) { return line == "---" || StartsWith(line, "--- "); }

// The character-set level the kludges declare: CHRS's second word, 2 for
// the older CHARSET kludge (an 8-bit set by name) unless it names ASCII;
// -1 when neither is there.
int DeclaredLevel(const std::vector<Kludge>& kludges) {
  for (const Kludge& k : kludges) {
    if (SameText(k.Tag(), "CHRS")) {
      std::string_view value = Trimmed(k.Value());
      const std::size_t blank = value.rfind(' ');
      if (blank == std::string_view::npos) return 2;
      const std::string_view level = value.substr(blank + 1);
      if (level.size() == 1 && std::isdigit(static_cast<unsigned char>(level[0])))
        return level[0] - '0';
      return 2;
    }
    if (SameText(k.Tag(), "CHARSET")) return SameText(Trimmed(k.Value()), "ASCII") ? 1 : 2;
  }
  return -1;
}

void DropSoftCrs(std::string& line) {
  line.erase(std::remove(line.begin(), line.end(), static_cast<char>(kSoftCr)), line.end());
}

bool ParseNumber(std::string_view text, std::uint16_t& value) {
  if (text.empty() || text.size() > 5) return false;
  std::uint32_t v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (v > kMaxAddressNumber) return false;
  value = static_cast<std::uint16_t>(v);
  return true;
}

}  // namespace

std::string_view Kludge::Tag() const {
  const std::size_t end = line.find_first_of(": ");
  return std::string_view(line).substr(0, end);
}

std::string_view Kludge::Value() const {
  std::string_view rest = std::string_view(line).substr(Tag().size());
  if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return rest;
}

Kludge Kludge::Make(std::string_view tag, std::string_view value) {
  const bool bare = tag == "INTL" || tag == "FMPT" || tag == "TOPT" || tag == "Via";
  return Kludge{std::string(tag) + (bare ? " " : ": ") + std::string(value)};
}

const Kludge* MessageBody::Find(std::string_view tag) const {
  for (const Kludge& k : kludges) {
    if (k.Tag() == tag) return &k;
  }
  return nullptr;
}

std::vector<NetNode> ParseNetNodes(std::string_view value, std::uint16_t& net, std::size_t* bad) {
  std::vector<NetNode> entries;
  std::size_t at = 0;
  while (at < value.size()) {
    while (at < value.size() && value[at] == ' ') ++at;
    const std::size_t start = at;
    while (at < value.size() && value[at] != ' ') ++at;
    std::string_view token = value.substr(start, at - start);
    if (token.empty()) continue;
    // A zone some programs put in front says nothing SEEN-BY keeps.
    if (const std::size_t colon = token.find(':'); colon != std::string_view::npos)
      token.remove_prefix(colon + 1);
    NetNode entry;
    bool ok = false;
    if (const std::size_t slash = token.find('/'); slash != std::string_view::npos) {
      // Net 0 holds no nodes; and 0 stands for "no net yet" below.
      ok = ParseNumber(token.substr(0, slash), entry.net) && entry.net != 0 &&
           ParseNumber(token.substr(slash + 1), entry.node);
      if (ok) net = entry.net;
    } else {
      entry.net = net;
      ok = net != 0 && ParseNumber(token, entry.node);
    }
    if (ok) {
      entries.push_back(entry);
    } else if (bad != nullptr) {
      ++*bad;
    }
  }
  return entries;
}

MessageBody SplitBody(std::string_view text) {
  // Lines at CR; LF is ignored wherever it stands.
  std::vector<std::string> all;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(kCr, start);
    if (end == std::string_view::npos) end = text.size();
    std::string& line = all.emplace_back(text.substr(start, end - start));
    if (line.find(kLf) != std::string::npos)
      line.erase(std::remove(line.begin(), line.end(), kLf), line.end());
    start = end + 1;
  }
  // A last piece without its CR that held only LFs is no line.
  if (!all.empty() && all.back().empty() && !text.empty() && text.back() != kCr) all.pop_back();

  MessageBody body;
  std::size_t begin = 0, end = all.size();
  if (begin < end) {
    std::string_view first = all[0];
    if (!first.empty() && first[0] == kSoh) first.remove_prefix(1);  // written so by a few programs
    // An AREA line without a tag is no AREA line.
    if (StartsWith(first, "AREA:") && !Trimmed(first.substr(5)).empty()) {
      body.area = std::string(Trimmed(first.substr(5)));
      begin = 1;
    }
  }
  // The control block at the end: SEEN-BY lines and kludges.
  std::size_t control = end;
  while (control > begin && (IsSeenBy(all[control - 1]) || StartsWith(all[control - 1], "\x01")))
    --control;
  // With no text before it, its kludges are the head kludges: only text
  // tells the head from the tail.
  const bool text_before =
      std::any_of(all.begin() + begin, all.begin() + control,
                  [](const std::string& l) { return l.empty() || l[0] != kSoh; });
  for (std::size_t i = begin; i < control; ++i) {
    if (!all[i].empty() && all[i][0] == kSoh) body.kludges.push_back(Kludge{all[i].substr(1)});
  }
  const bool soft_cr_is_text = DeclaredLevel(body.kludges) >= 2;
  if (!soft_cr_is_text) {
    for (Kludge& k : body.kludges) DropSoftCrs(k.line);
  }
  std::uint16_t seen_net = 0, path_net = 0;
  for (std::size_t i = control; i < end; ++i) {
    std::string_view l = all[i];
    if (IsSeenBy(l)) {
      auto entries = ParseNetNodes(l.substr(8), seen_net, &body.bad_entries);
      body.seen_by.insert(body.seen_by.end(), entries.begin(), entries.end());
    } else if (StartsWith(l, "\x01PATH:")) {
      auto entries = ParseNetNodes(l.substr(6), path_net, &body.bad_entries);
      body.path.insert(body.path.end(), entries.begin(), entries.end());
    } else {
      (text_before ? body.trailing : body.kludges).push_back(Kludge{std::string(l.substr(1))});
    }
  }
  // The text lines; the kludges among them were taken above.
  std::vector<std::string*> text_lines;
  for (std::size_t i = begin; i < control; ++i) {
    if (all[i].empty() || all[i][0] != kSoh) text_lines.push_back(&all[i]);
  }
  if (!text_lines.empty() && IsOrigin(*text_lines.back())) {
    std::string_view origin = *text_lines.back();
    origin.remove_prefix(origin[0] == ' ' ? kOriginPrefix.size() : kOriginPrefix.size() - 1);
    body.origin = std::string(origin);
    text_lines.pop_back();
  }
  if (!text_lines.empty() && IsTear(*text_lines.back())) {
    body.tear = std::string(Trimmed(std::string_view(*text_lines.back()).substr(3)));
    text_lines.pop_back();
  }
  for (std::string* l : text_lines) {
    body.lines.push_back(std::move(*l));
    if (!soft_cr_is_text) DropSoftCrs(body.lines.back());
  }
  if (!soft_cr_is_text && body.origin) DropSoftCrs(*body.origin);
  return body;
}

std::string ComposeBody(const MessageBody& body) {
  std::string text;
  std::size_t size = body.area.size() + 160;
  for (const std::string& l : body.lines) size += l.size() + 1;
  for (const Kludge& k : body.kludges) size += k.line.size() + 2;
  text.reserve(size + 8 * (body.seen_by.size() + body.path.size()));
  auto line = [&](std::string_view start, std::string_view rest = {}) {
    text += start;
    text += rest;
    text += kCr;
  };
  if (!body.area.empty()) line("AREA:", body.area);
  for (const Kludge& k : body.kludges) line("\x01", k.line);
  for (const std::string& l : body.lines) line(l);
  if (body.tear) line(body.tear->empty() ? "---" : "--- ", *body.tear);
  if (body.origin) line(kOriginPrefix, *body.origin);
  for (const std::string& l : FormatNetNodes(kSeenByPrefix, body.seen_by)) line(l);
  for (const std::string& l : FormatNetNodes(kPathPrefix, body.path)) line(l);
  for (const Kludge& k : body.trailing) line("\x01", k.line);
  return text;
}

std::optional<Address> OriginAddress(std::string_view origin) {
  origin = Trimmed(origin);
  if (origin.empty() || origin.back() != ')') return std::nullopt;
  const std::size_t open = origin.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  return ParseAddress(origin.substr(open + 1, origin.size() - open - 2));
}

std::optional<int> ParseTzutc(std::string_view value) {
  value = Trimmed(value);
  const bool negative = !value.empty() && value.front() == '-';
  if (negative || (!value.empty() && value.front() == '+')) value.remove_prefix(1);
  if (value.size() != 4) return std::nullopt;
  for (char c : value) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const int hours = (value[0] - '0') * 10 + (value[1] - '0');
  const int minutes = (value[2] - '0') * 10 + (value[3] - '0');
  if (hours > 23 || minutes > 59) return std::nullopt;
  return (negative ? -1 : 1) * (hours * 60 + minutes);
}

std::vector<std::string> FormatNetNodes(std::string_view prefix,
                                        const std::vector<NetNode>& entries) {
  std::vector<std::string> lines;
  std::string current;
  std::uint16_t net = 0;
  for (const NetNode& e : entries) {
    std::string token = " " + std::to_string(e.node);
    const std::string full = " " + std::to_string(e.net) + "/" + std::to_string(e.node);
    if (!current.empty() &&
        current.size() + (e.net == net ? token : full).size() > kControlLineWidth) {
      lines.push_back(std::move(current));
      current.clear();
    }
    if (current.empty()) {
      current = std::string(prefix.substr(0, prefix.size() - 1));  // the blank comes with the token
      token = full;
    } else if (e.net != net) {
      token = full;
    }
    current += token;
    net = e.net;
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

std::vector<NetNode> MergeSeenBy(const std::vector<NetNode>& a, const std::vector<NetNode>& b) {
  std::vector<NetNode> merged(a);
  merged.insert(merged.end(), b.begin(), b.end());
  std::sort(merged.begin(), merged.end());
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  return merged;
}

void AddExportControl(MessageBody& body, const Address& own, const std::vector<Address>& links) {
  if (own.IsPoint()) return;
  std::vector<NetNode> added{{own.net, own.node}};
  for (const Address& link : links) {
    if (!link.IsPoint()) added.push_back({link.net, link.node});
  }
  body.seen_by = MergeSeenBy(body.seen_by, added);
  const NetNode self{own.net, own.node};
  if (body.path.empty() || body.path.back() != self) body.path.push_back(self);
}

bool SeenBy(const MessageBody& body, const Address& address) {
  const NetNode wanted{address.net, address.node};
  return std::find(body.seen_by.begin(), body.seen_by.end(), wanted) != body.seen_by.end();
}

}  // namespace ftn
