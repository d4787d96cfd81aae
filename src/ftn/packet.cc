#include "ftn/packet.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "ftn/le_fields.h"

namespace ftn {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::uint16_t Swapped(std::uint16_t word) {
  return static_cast<std::uint16_t>((word << 8) | (word >> 8));
}

// A NUL-padded text field of `width` bytes: up to its first NUL.
std::string PaddedText(const unsigned char* at, std::size_t width) {
  std::size_t length = 0;
  while (length < width && at[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(at), length);
}

std::string LowerDomain(const unsigned char* at) {
  std::string domain = PaddedText(at, 8);
  for (char& c : domain) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return IsValidDomain(domain) ? domain : std::string();
}

void DecodeHeader(const unsigned char* h, PacketHeader& header) {
  header = PacketHeader{};
  header.origin.node = GetWord(h + 0);
  header.destination.node = GetWord(h + 2);
  header.baud = GetWord(h + 16);
  header.origin.net = GetWord(h + 20);
  header.destination.net = GetWord(h + 22);
  header.product_code = h[24];
  header.revision_major = h[25];
  header.password = PaddedText(h + 26, kPasswordSize);
  header.origin.zone = GetWord(h + 34);
  header.destination.zone = GetWord(h + 36);
  header.product_data = GetLong(h + 54);

  const std::uint16_t capability = GetWord(h + 44);
  const std::uint16_t copy = GetWord(h + 40);
  if (capability == Swapped(copy) && (capability & 1) != 0) {
    header.kind = PacketKind::kType2Plus;
    header.product_code = static_cast<std::uint16_t>(header.product_code | (h[42] << 8));
    header.revision_minor = h[43];
    // The zones here win; the copies at 34 and 36 are for older readers.
    if (GetWord(h + 46) != 0) header.origin.zone = GetWord(h + 46);
    if (GetWord(h + 48) != 0) header.destination.zone = GetWord(h + 48);
    header.origin.point = GetWord(h + 50);
    header.destination.point = GetWord(h + 52);
    if (header.origin.point != 0 && header.origin.net == 0xFFFF)
      header.origin.net = GetWord(h + 38);
  } else if (header.baud == 2) {
    header.kind = PacketKind::kType2_2;
    header.baud = 0;
    header.origin.point = GetWord(h + 4);
    header.destination.point = GetWord(h + 6);
    header.origin.domain = LowerDomain(h + 38);
    header.destination.domain = LowerDomain(h + 46);
    return;  // no date in this form
  } else {
    header.kind = PacketKind::kStoneAge;
  }
  header.created.year = GetWord(h + 4);
  header.created.month = GetWord(h + 6) + 1;
  header.created.day = GetWord(h + 8);
  header.created.hour = GetWord(h + 10);
  header.created.minute = GetWord(h + 12);
  header.created.second = GetWord(h + 14);
}

bool Refuse(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
  return false;
}

bool FitsField(std::string_view text, std::size_t field, const char* what, std::string* error) {
  if (text.find('\0') != std::string_view::npos)
    return Refuse(error, std::string(what) + " holds a NUL byte");
  if (text.size() + 1 > field) {
    return Refuse(error,
                  std::string(what) + " is longer than " + std::to_string(field - 1) + " bytes");
  }
  return true;
}

bool ParseNumber(std::string_view text, int& value) {
  if (text.empty() || text.size() > 4) return false;
  value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::size_t MemorySource::Read(unsigned char* out, std::size_t size) {
  const std::size_t n = std::min(size, bytes_.size());
  std::memcpy(out, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

PacketReader::PacketReader(ByteSource& source, std::size_t max_text)
    : source_(source), max_text_(max_text), buffer_(kBufferSize) {}

bool PacketReader::Fill() {
  if (at_ < end_) return true;
  at_ = 0;
  end_ = source_.Read(buffer_.data(), buffer_.size());
  return end_ > 0;
}

std::size_t PacketReader::Take(unsigned char* out, std::size_t size) {
  std::size_t taken = 0;
  while (taken < size && Fill()) {
    const std::size_t n = std::min(size - taken, end_ - at_);
    std::memcpy(out + taken, buffer_.data() + at_, n);
    at_ += n;
    taken += n;
  }
  consumed_ += taken;
  return taken;
}

PacketReader::Next PacketReader::Damaged(std::string reason) {
  finished_ = true;
  error_ = std::move(reason) + " (at byte " + std::to_string(consumed_) + ")";
  return Next::kDamaged;
}

bool PacketReader::ReadHeader(PacketHeader* header) {
  unsigned char h[kPacketHeaderSize];
  header_read_ = true;
  const std::size_t got = Take(h, sizeof h);
  if (got < sizeof h) {
    Damaged("the packet header is cut short: " + std::to_string(got) + " of 58 bytes");
    return false;
  }
  if (GetWord(h + 18) != 2) {
    Damaged("not a type-2 packet (packet type " + std::to_string(GetWord(h + 18)) + ")");
    return false;
  }
  DecodeHeader(h, *header);
  return true;
}

bool PacketReader::Field(std::string& out, std::size_t limit, const char* what) {
  out.clear();
  while (Fill()) {
    const unsigned char* start = buffer_.data() + at_;
    const std::size_t available = end_ - at_;
    const std::size_t room = limit - out.size();  // bytes the field may still take, NUL included
    const std::size_t scan = std::min(available, room);
    const void* nul = std::memchr(start, 0, scan);
    if (nul != nullptr) {
      const std::size_t n = static_cast<const unsigned char*>(nul) - start;
      out.append(reinterpret_cast<const char*>(start), n);
      at_ += n + 1;
      consumed_ += n + 1;
      return true;
    }
    out.append(reinterpret_cast<const char*>(start), scan);
    at_ += scan;
    consumed_ += scan;
    if (out.size() == limit) {
      Damaged(std::string(what) + " has no NUL within its " + std::to_string(limit) + " bytes");
      return false;
    }
  }
  Damaged(std::string("the packet ends inside ") + what);
  return false;
}

bool PacketReader::Text(PackedMessage& message) {
  message.text.clear();
  message.text_cut = false;
  message.text_size = 0;
  while (Fill()) {
    const unsigned char* start = buffer_.data() + at_;
    const std::size_t available = end_ - at_;
    const void* nul = std::memchr(start, 0, available);
    const std::size_t n =
        nul != nullptr ? static_cast<const unsigned char*>(nul) - start : available;
    const std::size_t keep = std::min(n, max_text_ - message.text.size());
    message.text.append(reinterpret_cast<const char*>(start), keep);
    if (keep < n) message.text_cut = true;
    message.text_size += n;
    const std::size_t step = nul != nullptr ? n + 1 : n;
    at_ += step;
    consumed_ += step;
    if (nul != nullptr) return true;
  }
  Damaged("the packet ends inside a message text");
  return false;
}

PacketReader::Next PacketReader::ReadMessage(PackedMessage* message) {
  if (finished_) return error_.empty() ? Next::kEnd : Next::kDamaged;
  if (!header_read_) return Damaged("the packet header was not read");
  unsigned char type[2];
  const std::size_t got = Take(type, 2);
  if (got < 2) return Damaged("the packet ends without its terminator");
  const std::uint16_t message_type = GetWord(type);
  if (message_type == 0) {
    finished_ = true;
    return Next::kEnd;
  }
  if (message_type != 2)
    return Damaged("a message of type " + std::to_string(message_type) + ", not 2");
  unsigned char h[kMessageHeaderSize - 2 + kDateFieldSize];
  if (Take(h, sizeof h) < sizeof h) return Damaged("the packet ends inside a message header");
  PackedMessage& m = *message;
  m.orig_node = GetWord(h + 0);
  m.dest_node = GetWord(h + 2);
  m.orig_net = GetWord(h + 4);
  m.dest_net = GetWord(h + 6);
  m.attributes = GetWord(h + 8);
  m.cost = GetWord(h + 10);
  // The date is a fixed 20-byte field; what stands after its NUL is padding,
  // and the last byte belongs to the NUL even where a writer forgot it.
  m.date_time = PaddedText(h + 12, kDateFieldSize - 1);
  if (!Field(m.to, kNameFieldSize, "the to-name")) return Next::kDamaged;
  if (!Field(m.from, kNameFieldSize, "the from-name")) return Next::kDamaged;
  if (!Field(m.subject, kSubjectFieldSize, "the subject")) return Next::kDamaged;
  if (!Text(m)) return Next::kDamaged;
  return Next::kMessage;
}

ReadResult ReadPacket(std::string_view bytes, std::size_t max_text) {
  ReadResult result;
  MemorySource source(bytes);
  PacketReader reader(source, max_text);
  result.header_ok = reader.ReadHeader(&result.header);
  if (result.header_ok) {
    PackedMessage message;
    while (reader.ReadMessage(&message) == PacketReader::Next::kMessage)
      result.messages.push_back(message);
  }
  result.error = reader.error();
  result.error_offset = reader.offset();
  return result;
}

std::string EncodePacketHeader(const PacketHeader& header) {
  unsigned char h[kPacketHeaderSize] = {};
  const Address& from = header.origin;
  const Address& to = header.destination;
  PutWord(h + 0, from.node);
  PutWord(h + 2, to.node);
  PutWord(h + 4, static_cast<std::uint16_t>(header.created.year));
  PutWord(h + 6, static_cast<std::uint16_t>(header.created.month - 1));
  PutWord(h + 8, static_cast<std::uint16_t>(header.created.day));
  PutWord(h + 10, static_cast<std::uint16_t>(header.created.hour));
  PutWord(h + 12, static_cast<std::uint16_t>(header.created.minute));
  PutWord(h + 14, static_cast<std::uint16_t>(header.created.second));
  PutWord(h + 16, header.baud);
  PutWord(h + 18, 2);
  // From a point the net reads as -1 to a reader that knows no points, so
  // that it never takes the packet for one from the boss node.
  PutWord(h + 20, from.point != 0 ? 0xFFFF : from.net);
  PutWord(h + 22, to.net);
  h[24] = static_cast<unsigned char>(header.product_code & 0xFF);
  h[25] = header.revision_major;
  std::memcpy(h + 26, header.password.data(), std::min(header.password.size(), kPasswordSize));
  PutWord(h + 34, from.zone);
  PutWord(h + 36, to.zone);
  PutWord(h + 38, from.point != 0 ? from.net : 0);
  const std::uint16_t capability = 0x0001;
  PutWord(h + 40, Swapped(capability));
  h[42] = static_cast<unsigned char>(header.product_code >> 8);
  h[43] = header.revision_minor;
  PutWord(h + 44, capability);
  PutWord(h + 46, from.zone);
  PutWord(h + 48, to.zone);
  PutWord(h + 50, from.point);
  PutWord(h + 52, to.point);
  PutLong(h + 54, header.product_data);
  return std::string(reinterpret_cast<const char*>(h), sizeof h);
}

bool AppendPackedMessage(std::string& out, const PackedMessage& m, std::string* error) {
  if (!FitsField(m.date_time, kDateFieldSize, "the date", error) ||
      !FitsField(m.to, kNameFieldSize, "the to-name", error) ||
      !FitsField(m.from, kNameFieldSize, "the from-name", error) ||
      !FitsField(m.subject, kSubjectFieldSize, "the subject", error)) {
    return false;
  }
  if (m.text.find('\0') != std::string::npos) return Refuse(error, "the text holds a NUL byte");
  unsigned char h[kMessageHeaderSize + kDateFieldSize] = {};
  PutWord(h + 0, 2);
  PutWord(h + 2, m.orig_node);
  PutWord(h + 4, m.dest_node);
  PutWord(h + 6, m.orig_net);
  PutWord(h + 8, m.dest_net);
  PutWord(h + 10, m.attributes);
  PutWord(h + 12, m.cost);
  std::memcpy(h + kMessageHeaderSize, m.date_time.data(), m.date_time.size());
  out.append(reinterpret_cast<const char*>(h), sizeof h);
  for (const std::string* field : {&m.to, &m.from, &m.subject, &m.text}) {
    out += *field;
    out += '\0';
  }
  return true;
}

std::string FormatMessageDate(const PacketDate& d) {
  char text[32];
  const int month = std::clamp(d.month, 1, 12);
  std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", std::clamp(d.day, 0, 99),
                kMonths[month - 1], ((d.year % 100) + 100) % 100, std::clamp(d.hour, 0, 99),
                std::clamp(d.minute, 0, 99), std::clamp(d.second, 0, 99));
  return text;
}

std::optional<PacketDate> ParseMessageDate(std::string_view text) {
  // Split into words at blanks.
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t start = at;
    while (at < text.size() && text[at] != ' ') ++at;
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  // "Www DD Mon YY HH:MM": drop the weekday.
  if (words.size() == 5 && words[0].size() == 3 &&
      std::isalpha(static_cast<unsigned char>(words[0][0]))) {
    words.erase(words.begin());
  }
  if (words.size() != 4) return std::nullopt;
  PacketDate d;
  if (!ParseNumber(words[0], d.day) || d.day < 1 || d.day > 31) return std::nullopt;
  const auto month = std::find_if(kMonths.begin(), kMonths.end(), [&](const char* name) {
    return words[1].size() == 3 &&
           std::equal(words[1].begin(), words[1].end(), name, [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) ==
                    std::tolower(static_cast<unsigned char>(b));
           });
  });
  if (month == kMonths.end()) return std::nullopt;
  d.month = static_cast<int>(month - kMonths.begin()) + 1;
  int year = 0;
  if (words[2].size() != 2 || !ParseNumber(words[2], year)) return std::nullopt;
  d.year = year >= 80 ? 1900 + year : 2000 + year;
  const std::string_view time = words[3];
  if (time.size() != 5 && time.size() != 8) return std::nullopt;
  if (time[2] != ':' || !ParseNumber(time.substr(0, 2), d.hour) ||
      !ParseNumber(time.substr(3, 2), d.minute)) {
    return std::nullopt;
  }
  if (time.size() == 8 && (time[5] != ':' || !ParseNumber(time.substr(6, 2), d.second)))
    return std::nullopt;
  if (d.hour > 23 || d.minute > 59 || d.second > 59) return std::nullopt;
  return d;
}

}  // namespace ftn
