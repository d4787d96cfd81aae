#include "testing/zip_builder.h"

#include <array>

namespace testing_support {

namespace {

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}

constexpr std::uint32_t kDosTime = (10 << 11) | (30 << 5);                 // 10:30:00
constexpr std::uint32_t kDosDate = ((2026 - 1980) << 9) | (12 << 5) | 24;  // 12-24-2026

// Writes bits from the least significant end, as deflate packs them.
class BitWriter {
 public:
  void Bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (used_ == 0) out_ += '\0';
      if ((value >> i) & 1) out_.back() = static_cast<char>(out_.back() | (1 << used_));
      used_ = (used_ + 1) % 8;
    }
  }
  // A Huffman code goes in from its most significant bit.
  void Code(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bits((code >> i) & 1, 1);
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
  int used_ = 0;
};

}  // namespace

std::uint32_t Crc32(const std::string& data, std::uint64_t count, char byte) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320 & (0 - (c & 1)));
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xffffffff;
  auto add = [&crc](unsigned char c) { crc = table[(crc ^ c) & 0xff] ^ (crc >> 8); };
  for (const char c : data) add(static_cast<unsigned char>(c));
  for (std::uint64_t i = 0; i < count; ++i) add(static_cast<unsigned char>(byte));
  return ~crc;
}

std::string DeflatedZeros(std::uint64_t runs) {
  BitWriter out;
  out.Bits(1, 1);     // the last block
  out.Bits(1, 2);     // fixed Huffman codes
  out.Code(0x30, 8);  // literal 0
  for (std::uint64_t i = 0; i < runs; ++i) {
    out.Code(0xc5, 8);  // length 258 (symbol 285)
    out.Code(0, 5);     // distance 1
  }
  out.Code(0, 7);  // end of block
  return out.Take();
}

ZipEntry Stored(std::string name, std::string data) {
  ZipEntry entry;
  entry.name = std::move(name);
  entry.data = std::move(data);
  return entry;
}

ZipEntry ZipBombEntry(const std::string& name, std::uint64_t runs,
                      std::optional<std::uint32_t> declared_size) {
  ZipEntry entry;
  entry.name = name;
  entry.deflated = DeflatedZeros(runs);
  entry.inflated_size = 1 + 258 * runs;
  entry.crc = Crc32("", entry.inflated_size);
  entry.declared_size = declared_size;
  return entry;
}

std::string ZipArchive(const std::vector<ZipEntry>& entries) {
  std::string archive, directory;
  for (const ZipEntry& e : entries) {
    const std::string& body = e.deflated ? *e.deflated : e.data;
    const std::uint32_t method = e.deflated ? 8 : 0;
    const std::uint32_t crc = e.crc.value_or(Crc32(e.data));
    const auto size = static_cast<std::uint32_t>(e.deflated ? e.inflated_size : e.data.size());
    const std::uint32_t declared = e.declared_size.value_or(size);
    const std::uint32_t compressed =
        e.deflated ? static_cast<std::uint32_t>(body.size()) : e.declared_size.value_or(size);
    const std::uint32_t flags = e.encrypted ? 1 : 0;
    const auto offset = static_cast<std::uint32_t>(archive.size());
    auto common = [&](std::string& out) {
      Put16(out, 20);  // version needed
      Put16(out, flags);
      Put16(out, method);
      Put16(out, kDosTime);
      Put16(out, kDosDate);
      Put32(out, crc);
      Put32(out, compressed);
      Put32(out, declared);
      Put16(out, static_cast<std::uint32_t>(e.name.size()));
      Put16(out, 0);  // extra field
    };
    Put32(archive, 0x04034b50);
    common(archive);
    archive += e.name;
    archive += body;

    Put32(directory, 0x02014b50);
    Put16(directory, (3 << 8) | 20);  // made on Unix: the mode is in the attributes
    common(directory);
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, e.unix_mode << 16);
    Put32(directory, offset);
    directory += e.name;
  }
  const auto directory_offset = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  Put32(archive, 0x06054b50);
  Put16(archive, 0);
  Put16(archive, 0);
  Put16(archive, static_cast<std::uint32_t>(entries.size()));
  Put16(archive, static_cast<std::uint32_t>(entries.size()));
  Put32(archive, static_cast<std::uint32_t>(directory.size()));
  Put32(archive, directory_offset);
  Put16(archive, 0);
  return archive;
}

}  // namespace testing_support
