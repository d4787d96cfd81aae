// Zip archives made byte by byte for the tests of the upload's FILE_ID.DIZ:
// well-formed ones, and hostile ones whose headers lie (names with "..",
// declared sizes that are not the data's, links, a deflated zip bomb), made
// in memory by the test rather than kept as files in the tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ZipEntry {
  std::string name;
  std::string data;                            // stored as it is, unless `deflated` is given
  std::optional<std::string> deflated;         // a raw deflate stream of `inflated_size` bytes
  std::uint64_t inflated_size = 0;             // with `deflated`: the size it inflates to
  std::optional<std::uint32_t> crc;            // the CRC-32 written (default: the data's)
  std::optional<std::uint32_t> declared_size;  // the size the headers give (default: the data's)
  std::uint32_t unix_mode = 0100644;           // 0120777 a link, 040755 a folder
  bool encrypted = false;                      // the header's encryption flag
};

// An entry stored as it is.
ZipEntry Stored(std::string name, std::string data);

// The archive: each entry's local header and data, the central directory
// and its end record.
std::string ZipArchive(const std::vector<ZipEntry>& entries);

// CRC-32 of `count` copies of `byte` after `data` (zip's polynomial).
std::uint32_t Crc32(const std::string& data, std::uint64_t count = 0, char byte = 0);

// A deflate stream (fixed Huffman codes) of 1 + 258 * `runs` zero bytes: a
// thirteen-bit code for every 258 bytes, about 160 times smaller.
std::string DeflatedZeros(std::uint64_t runs);

// An entry FILE_ID.DIZ that is a zip bomb: `runs` as above, declaring
// `declared_size` (a lie when it differs from what it inflates to).
ZipEntry ZipBombEntry(const std::string& name, std::uint64_t runs,
                      std::optional<std::uint32_t> declared_size = std::nullopt);

}  // namespace testing_support
